// lumbrek-embed: the image build step. Writes a machine image into a finished executable, into the
// reserved block that follows the image marker's tag and colon, and changes no other byte.
//
// The result goes to a temporary file beside the executable that is renamed over it once complete,
// so a failure at any point leaves the executable exactly as it was.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "machine_image.h"

namespace {

// The tag of the image marker; the program's reserved block carries the same 32 digits.
constexpr std::string_view kTag = "261abbada174c342cb6e5db891eca7c6";

constexpr const char* kUsage =
    "Usage: lumbrek-embed EXECUTABLE IMAGE\n"
    "       lumbrek-embed --tag\n"
    "       lumbrek-embed --help\n"
    "\n"
    "Writes the machine image IMAGE (exactly 82188 bytes: memory, video RAM, port latches,\n"
    "register block) into EXECUTABLE, over the 82188 bytes that follow the image marker's tag\n"
    "and its colon. No other byte changes, so the tool can run again on its own output to\n"
    "replace the image. If EXECUTABLE is a symbolic link, the file it points to is patched.\n"
    "\n"
    "The executable is replaced as a whole (a temporary file beside it, renamed into place) and\n"
    "keeps its permission bits. Nothing is changed when the image has another length, when the\n"
    "tag followed by a colon occurs in the executable not exactly once, when fewer than 82188\n"
    "bytes follow it, or when a file cannot be read or written.\n"
    "\n"
    "  --tag    print the tag that marks the image block, then exit\n"
    "  --help   print this text, then exit\n"
    "\n"
    "Exit status: 0 on success, 1 when the image was not written, 2 on a usage error.\n";

constexpr int kFailed = 1;
constexpr int kUsageError = 2;

void Fail(const std::string& message) {
  std::fprintf(stderr, "lumbrek-embed: %s\n", message.c_str());
}

std::string ErrnoText() { return std::strerror(errno); }

// Reads the whole regular file at `path` into `bytes`.
bool ReadFile(const std::string& path, std::vector<unsigned char>& bytes, struct stat& info) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    Fail("cannot read " + path + ": " + ErrnoText());
    return false;
  }
  bool ok = fstat(fd, &info) == 0;
  if (!ok) {
    Fail("cannot read " + path + ": " + ErrnoText());
  } else if (!S_ISREG(info.st_mode)) {
    Fail("cannot read " + path + ": not a regular file");
    ok = false;
  }
  if (ok) {
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    while (ok) {
      if (done == bytes.size()) bytes.resize(bytes.size() + 65536);  // the file grew meanwhile
      const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        Fail("cannot read " + path + ": " + ErrnoText());
        ok = false;
      } else if (n == 0) {
        break;
      } else {
        done += static_cast<std::size_t>(n);
      }
    }
    bytes.resize(done);
  }
  close(fd);
  return ok;
}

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

// Writes `bytes` with permission bits `mode` to a new file beside `path` and renames it over
// `path`. On failure the temporary file is removed and `path` is untouched.
bool ReplaceFile(const std::string& path, const std::vector<unsigned char>& bytes, mode_t mode) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp = (slash == std::string::npos ? "" : dir) + "." + base + ".embed-XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    Fail("cannot write a temporary file in " + dir + ": " + ErrnoText());
    return false;
  }
  bool ok = WriteAll(fd, bytes) && fchmod(fd, mode & 07777) == 0 && fsync(fd) == 0;
  const std::string error = ErrnoText();
  if (close(fd) != 0 && ok) {
    ok = false;
    Fail("cannot write " + temp + ": " + ErrnoText());
  } else if (!ok) {
    Fail("cannot write " + temp + ": " + error);
  }
  if (ok && rename(temp.c_str(), path.c_str()) != 0) {
    Fail("cannot replace " + path + ": " + ErrnoText());
    ok = false;
  }
  if (!ok) unlink(temp.c_str());
  return ok;
}

int Embed(const std::string& executable_arg, const std::string& image_path) {
  std::vector<unsigned char> image;
  struct stat image_info {};
  if (!ReadFile(image_path, image, image_info)) return kFailed;
  if (image.size() != kImageSize) {
    Fail("the image " + image_path + " is " + std::to_string(image.size()) +
         " bytes long; an image is exactly " + std::to_string(kImageSize) + " bytes");
    return kFailed;
  }

  // Patch the file itself, not a symbolic link to it.
  char resolved[PATH_MAX];
  if (realpath(executable_arg.c_str(), resolved) == nullptr) {
    Fail("cannot read " + executable_arg + ": " + ErrnoText());
    return kFailed;
  }
  const std::string executable = resolved;
  std::vector<unsigned char> bytes;
  struct stat info {};
  if (!ReadFile(executable, bytes, info)) return kFailed;

  std::string marker(kTag);
  marker += ':';
  const auto search = [&](std::vector<unsigned char>::const_iterator from) {
    return std::search(from, bytes.cend(), marker.begin(), marker.end());
  };
  const auto first = search(bytes.cbegin());
  if (first == bytes.cend()) {
    Fail("no image marker (" + marker + ") in " + executable_arg);
    return kFailed;
  }
  std::size_t count = 1;
  for (auto it = search(first + 1); it != bytes.cend(); it = search(it + 1)) ++count;
  if (count > 1) {
    Fail("the image marker (" + marker + ") occurs " + std::to_string(count) + " times in " +
         executable_arg + "; it must occur exactly once");
    return kFailed;
  }
  const std::size_t start = static_cast<std::size_t>(first - bytes.cbegin()) + marker.size();
  if (bytes.size() - start < kImageSize) {
    Fail("only " + std::to_string(bytes.size() - start) + " bytes follow the image marker in " +
         executable_arg + "; the image needs " + std::to_string(kImageSize));
    return kFailed;
  }

  std::copy(image.begin(), image.end(), bytes.begin() + static_cast<std::ptrdiff_t>(start));
  return ReplaceFile(executable, bytes, info.st_mode) ? 0 : kFailed;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  bool options_done = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && (arg == "--help" || arg == "-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!options_done && arg == "--tag") {
      std::printf("%.*s\n", static_cast<int>(kTag.size()), kTag.data());
      return 0;
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      Fail("unknown option " + arg);
      std::fputs(kUsage, stderr);
      return kUsageError;
    } else {
      args.push_back(arg);
    }
  }
  if (args.size() != 2) {
    std::fputs(kUsage, stderr);
    return kUsageError;
  }
  return Embed(args[0], args[1]);
}
