// File handling shared by the image tools: reading an input that must be a regular file of bounded
// size, finding where an output goes, and replacing a file all or nothing. Every refusal is a
// message "FILE: reason" that leaves every file as it was.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

// An input file, open for reading.
class InputFile {
 public:
  InputFile() = default;
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;
  ~InputFile();

  // Opens `path` if it is a regular file (symbolic links followed). Anything else (a FIFO, a
  // device, a directory) is refused by its type before it is opened; the open itself does not
  // block, so a FIFO put in its place meanwhile is refused by the same check on the descriptor.
  // Returns an empty string, or "PATH: reason".
  std::string Open(const std::string& path);

  // Reads the whole file into `bytes`. A file over `max_size` bytes is refused by its size before
  // any of it is read, with the size and the limit. Returns an empty string, or "PATH: reason".
  std::string Read(std::uint64_t max_size, std::vector<unsigned char>& bytes);

  const std::string& Path() const { return path_; }
  const struct stat& Info() const { return info_; }
  std::uint64_t Size() const { return static_cast<std::uint64_t>(info_.st_size); }

 private:
  int fd_ = -1;
  std::string path_;
  struct stat info_ {};
};

// Whether two stat results are the same file (same device and inode: also through a hard link).
bool SameFile(const struct stat& a, const struct stat& b);

// Where an output is written: `target` is `path` with its symbolic links followed, so that a link
// keeps pointing at the file that gets the new contents. That name is the file `path` opens.
struct OutputFile {
  std::string path;    // as given, for messages
  std::string target;  // the file replaced or created
  bool exists = false;
  struct stat info {};  // of the existing target
};

// Finds where writing `path` goes. Refuses a symbolic link that leads nowhere, an existing target
// that is not a regular file (saying what it is), and a link whose file is not found under the
// name it resolves to, as /dev/fd/N of a file that was deleted ("the file has no name (deleted)").
// Refuses as well a link to a descriptor of this process (/dev/stdout, /dev/fd/N, /proc/self/fd/N,
// also by way of other links) that is open for appending, as by the shell's >>: the file would be
// replaced, not added to ("open for appending"). Returns an empty string, or "PATH: reason".
std::string FindOutput(const std::string& path, OutputFile& output);

// Writes `bytes` to a new file beside `output.target` and renames it over the target, so the
// target only ever holds its old or its whole new contents. A replaced file keeps its permission
// bits (and its owner, where the caller may set it); a new file gets 0666 less the umask. If
// SIGHUP, SIGINT, SIGQUIT or SIGTERM arrives meanwhile, the temporary file is removed and the
// signal then ends the program as it would have. Returns an empty string, or "PATH: reason";
// then no temporary file is left and the target is untouched.
std::string ReplaceFile(const OutputFile& output, const std::vector<unsigned char>& bytes);
