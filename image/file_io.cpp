// File handling shared by the image tools (see file_io.h).
#include "file_io.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>

namespace {

std::string ErrnoText() { return std::strerror(errno); }

// What a file that is not a regular one is (links are followed before), for a message.
std::string FileKind(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "of an unknown type";
}

std::string NotRegular(const std::string& path, mode_t mode) {
  return path + ": not a regular file (" + FileKind(mode) + ")";
}

// The signals that end a program by default and that a user sends to stop it.
constexpr int kStopSignals[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM};

// The temporary file that exists right now, for the handler to remove. Changed only while the
// stop signals are blocked.
std::atomic<const char*> g_temp_path{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free, "read in a signal handler");

extern "C" void RemoveTempFileAndStop(int signal_number) {
  if (const char* temp = g_temp_path) unlink(temp);
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  sigaction(signal_number, &fallback, nullptr);
  raise(signal_number);  // blocked in here; it ends the program as the handler returns
}

// While it lives, a stop signal removes the temporary file named in g_temp_path before the program
// ends, and a write over the file-size limit fails with EFBIG instead of ending the program. It
// starts with the stop signals blocked; signals that were ignored stay ignored.
class StopSignalGuard {
 public:
  StopSignalGuard() {
    sigemptyset(&signals_);
    for (const int s : kStopSignals) sigaddset(&signals_, s);
    sigprocmask(SIG_BLOCK, &signals_, &old_mask_);
    struct sigaction action {};
    action.sa_handler = RemoveTempFileAndStop;
    action.sa_mask = signals_;
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
      sigaction(kStopSignals[i], nullptr, &previous_[i]);
      if (previous_[i].sa_handler != SIG_IGN) sigaction(kStopSignals[i], &action, nullptr);
    }
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &ignore, &previous_xfsz_);
  }
  StopSignalGuard(const StopSignalGuard&) = delete;
  StopSignalGuard& operator=(const StopSignalGuard&) = delete;

  // Restores the handlers first, so that a signal that arrived meanwhile acts as it always would.
  ~StopSignalGuard() {
    Block();
    for (std::size_t i = 0; i < std::size(kStopSignals); ++i) {
      sigaction(kStopSignals[i], &previous_[i], nullptr);
    }
    sigaction(SIGXFSZ, &previous_xfsz_, nullptr);
    Unblock();
  }

  void Block() { sigprocmask(SIG_BLOCK, &signals_, nullptr); }
  void Unblock() { sigprocmask(SIG_SETMASK, &old_mask_, nullptr); }

 private:
  sigset_t signals_{};
  sigset_t old_mask_{};
  struct sigaction previous_[std::size(kStopSignals)]{};
  struct sigaction previous_xfsz_ {};
};

bool WriteAll(int fd, const std::vector<unsigned char>& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

// Fills the open temporary file and gives it the mode (and owner) the target is to have.
std::string FillTemporary(int fd, const OutputFile& output,
                          const std::vector<unsigned char>& bytes) {
  mode_t mode = 0;
  if (output.exists) {
    mode = output.info.st_mode & 07777;
    struct stat own {};
    if (fstat(fd, &own) == 0 &&
        (own.st_uid != output.info.st_uid || own.st_gid != output.info.st_gid) &&
        fchown(fd, output.info.st_uid, output.info.st_gid) != 0) {
      mode &= ~mode_t{S_ISUID | S_ISGID};  // never grant them to another owner
    }
  } else {
    const mode_t mask = umask(0);
    umask(mask);
    mode = 0666 & ~mask;
  }
  std::string error;
  if (!WriteAll(fd, bytes) || fchmod(fd, mode) != 0 || fsync(fd) != 0) {
    error = output.path + ": cannot write: " + ErrnoText();
  }
  if (close(fd) != 0 && error.empty()) error = output.path + ": cannot write: " + ErrnoText();
  return error;
}

}  // namespace

InputFile::~InputFile() {
  if (fd_ >= 0) close(fd_);
}

std::string InputFile::Open(const std::string& path) {
  path_ = path;
  struct stat before {};
  if (stat(path.c_str(), &before) != 0) return path + ": cannot read: " + ErrnoText();
  if (!S_ISREG(before.st_mode)) return NotRegular(path, before.st_mode);
  fd_ = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0 || fstat(fd_, &info_) != 0) return path + ": cannot read: " + ErrnoText();
  if (!S_ISREG(info_.st_mode)) return NotRegular(path, info_.st_mode);
  return "";
}

std::string InputFile::Read(std::uint64_t max_size, std::vector<unsigned char>& bytes) {
  if (Size() > max_size) {
    return path_ + ": is " + std::to_string(Size()) + " bytes long; the largest accepted is " +
           std::to_string(max_size) + " bytes";
  }
  try {
    bytes.assign(static_cast<std::size_t>(Size()), 0);
  } catch (const std::bad_alloc&) {
    return path_ + ": cannot read: not enough memory for its " + std::to_string(Size()) + " bytes";
  }
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = read(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return path_ + ": cannot read: " + ErrnoText();
    if (n == 0) break;
    done += static_cast<std::size_t>(n);
  }
  unsigned char more = 0;
  if (done != bytes.size() || read(fd_, &more, 1) > 0) {
    return path_ + ": changed size while being read";
  }
  return "";
}

namespace {

// Decimal digits, few enough for an int: how /proc names a descriptor or a thread.
bool IsNumber(const std::string& name) {
  if (name.empty() || name.size() > 9) return false;
  for (const char c : name) {
    if (c < '0' || c > '9') return false;
  }
  return true;
}

// Whether `dir`, a path without links, is this process's folder of descriptors: /proc/PID/fd, or
// /proc/PID/task/TID/fd of one of its threads.
bool IsOwnDescriptorFolder(const std::string& dir) {
  const std::string own = "/proc/" + std::to_string(getpid()) + "/";
  if (dir.compare(0, own.size(), own) != 0) return false;
  std::string rest = dir.substr(own.size());
  if (rest.compare(0, 5, "task/") == 0) {
    const std::size_t slash = rest.find('/', 5);
    if (slash == std::string::npos || !IsNumber(rest.substr(5, slash - 5))) return false;
    rest.erase(0, slash + 1);
  }
  return rest == "fd";
}

// The descriptor of this process that `path` reaches through its symbolic links (/dev/stdout,
// /dev/fd/N, /proc/self/fd/N, /proc/thread-self/fd/N, a link to one of them), or -1. The links are
// followed one at a time, as far as the kernel would follow them.
int DescriptorBehind(const std::string& path) {
  std::string hop = path;
  for (int links = 0; links < 40; ++links) {
    const std::size_t slash = hop.rfind('/');
    const std::string dir = slash == std::string::npos ? "."
                            : slash == 0               ? "/"
                                                       : hop.substr(0, slash);
    const std::string name = slash == std::string::npos ? hop : hop.substr(slash + 1);
    if (IsNumber(name)) {
      char* resolved = realpath(dir.c_str(), nullptr);
      const bool own = resolved != nullptr && IsOwnDescriptorFolder(resolved);
      std::free(resolved);
      if (own) return std::stoi(name);
    }
    char target[PATH_MAX];
    const ssize_t size = readlink(hop.c_str(), target, sizeof target);
    if (size <= 0 || static_cast<std::size_t>(size) == sizeof target) return -1;
    const std::string next(target, static_cast<std::size_t>(size));
    hop = next[0] == '/' ? next : dir + "/" + next;  // relative to the folder of the link
  }
  return -1;
}

}  // namespace

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string FindOutput(const std::string& path, OutputFile& output) {
  output = OutputFile{};
  output.path = path;
  output.target = path;
  struct stat entry {};
  if (lstat(path.c_str(), &entry) != 0) {
    return errno == ENOENT ? "" : path + ": " + ErrnoText();  // absent: a new file
  }
  if (S_ISLNK(entry.st_mode)) {
    if (stat(path.c_str(), &output.info) != 0) {
      if (errno == ENOENT) return path + ": not writing through a dangling symbolic link";
      return path + ": " + ErrnoText();
    }
  } else {
    output.info = entry;
  }
  output.exists = true;
  // Checked before a link is resolved: one to a pipe (/dev/stdout) resolves to no path.
  if (!S_ISREG(output.info.st_mode)) return NotRegular(path, output.info.st_mode);
  if (!S_ISLNK(entry.st_mode)) return "";
  // A descriptor open for appending (a shell's >>) asks for the image to be added to the file;
  // replacing the file would lose what it holds.
  if (const int fd = DescriptorBehind(path); fd >= 0) {
    const int flags = fcntl(fd, F_GETFL);
    if (flags != -1 && (flags & O_APPEND) != 0) {
      return path + ": open for appending; the file would be replaced whole, not added to";
    }
  }
  // The name a link resolves to is what gets replaced, so it must be the file the link opens. A
  // descriptor's link (/dev/fd/N) to a file whose name was removed reads "NAME (deleted)": a name
  // that is absent, too long, or (if someone made it) another file.
  char* resolved = realpath(path.c_str(), nullptr);
  const int resolve_error = resolved == nullptr ? errno : 0;
  struct stat named {};
  const bool same =
      resolved != nullptr && lstat(resolved, &named) == 0 && SameFile(named, output.info);
  if (same) output.target = resolved;
  std::free(resolved);
  if (same) return "";
  if (output.info.st_nlink == 0) return path + ": the file has no name (deleted)";
  if (resolve_error != 0 && resolve_error != ENOENT && resolve_error != ENOTDIR) {
    return path + ": " + std::strerror(resolve_error);
  }
  return path + ": the file is not found under the name its symbolic link gives";
}

namespace {

// The mkstemp template of a temporary file beside `target`: ".NAME.XXXXXX", NAME cut short (on a
// character boundary) where the whole would pass the longest name the directory takes.
std::string TemporaryTemplate(const std::string& target) {
  const std::size_t slash = target.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : target.substr(0, slash + 1);
  std::string base = slash == std::string::npos ? target : target.substr(slash + 1);
  const long name_max = pathconf(dir.empty() ? "." : dir.c_str(), _PC_NAME_MAX);
  const std::size_t room =
      (name_max > 0 ? static_cast<std::size_t>(name_max) : NAME_MAX) - std::strlen("..XXXXXX");
  if (base.size() > room) {
    std::size_t cut = room;
    while (cut > 0 && (static_cast<unsigned char>(base[cut]) & 0xC0) == 0x80) --cut;
    base.resize(cut);
  }
  return dir + "." + base + ".XXXXXX";
}

}  // namespace

std::string ReplaceFile(const OutputFile& output, const std::vector<unsigned char>& bytes) {
  std::string temp = TemporaryTemplate(output.target);

  StopSignalGuard guard;  // the stop signals stay blocked until g_temp_path names the file
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    return output.path + ": cannot create a temporary file beside it: " + ErrnoText();
  }
  g_temp_path = temp.c_str();
  guard.Unblock();
  std::string error = FillTemporary(fd, output, bytes);
  guard.Block();
  if (error.empty() && rename(temp.c_str(), output.target.c_str()) != 0) {
    error = output.path + ": cannot replace: " + ErrnoText();
  }
  if (!error.empty()) unlink(temp.c_str());
  g_temp_path = nullptr;
  return error;
}
