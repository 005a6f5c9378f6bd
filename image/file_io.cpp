// Whole-file reading and all-or-nothing file replacement (see file_io.h).
#include "file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {

std::string ErrnoText() { return std::strerror(errno); }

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

}  // namespace

std::string ReadWholeFile(const std::string& path, std::vector<unsigned char>& bytes,
                          mode_t* mode) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrnoText();
  std::string error;
  struct stat info {};
  if (fstat(fd, &info) != 0) {
    error = ErrnoText();
  } else if (S_ISDIR(info.st_mode)) {
    error = "it is a directory";
  } else if (!S_ISREG(info.st_mode)) {
    error = "not a regular file";
  }
  if (error.empty()) {
    if (mode) *mode = info.st_mode;
    bytes.resize(static_cast<std::size_t>(info.st_size));
    std::size_t done = 0;
    for (;;) {
      if (done == bytes.size()) bytes.resize(bytes.size() + 65536);  // the file grew meanwhile
      const ssize_t n = read(fd, bytes.data() + done, bytes.size() - done);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) error = ErrnoText();
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
    bytes.resize(done);
  }
  close(fd);
  return error;
}

std::string ReplaceFile(const std::string& path, const std::vector<unsigned char>& bytes,
                        mode_t mode) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "" : path.substr(0, slash + 1);
  const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
  std::string temp = dir + "." + base + ".XXXXXX";
  const int fd = mkstemp(temp.data());
  if (fd < 0) {
    return "cannot write " + path + ": cannot create a temporary file beside it: " + ErrnoText();
  }
  std::string error;
  if (!WriteAll(fd, bytes) || fchmod(fd, mode & 07777) != 0 || fsync(fd) != 0) {
    error = "cannot write " + temp + ": " + ErrnoText();
  }
  if (close(fd) != 0 && error.empty()) error = "cannot write " + temp + ": " + ErrnoText();
  if (error.empty() && rename(temp.c_str(), path.c_str()) != 0) {
    error = "cannot replace " + path + ": " + ErrnoText();
  }
  if (!error.empty()) unlink(temp.c_str());
  return error;
}
