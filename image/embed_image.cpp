// lumbrek-embed: the image build step. Writes a machine image into a finished executable, into the
// reserved block that follows the image marker's tag and colon, and changes no other byte.
//
// The result goes to a temporary file beside the executable that is renamed over it once complete,
// so a failure at any point leaves the executable exactly as it was.

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "file_io.h"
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

int Embed(const std::string& executable_arg, const std::string& image_path) {
  std::vector<unsigned char> image;
  if (const std::string error = ReadWholeFile(image_path, image); !error.empty()) {
    Fail("cannot read " + image_path + ": " + error);
    return kFailed;
  }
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
  mode_t mode = 0;
  if (const std::string error = ReadWholeFile(executable, bytes, &mode); !error.empty()) {
    Fail("cannot read " + executable + ": " + error);
    return kFailed;
  }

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
  if (const std::string error = ReplaceFile(executable, bytes, mode); !error.empty()) {
    Fail(error);
    return kFailed;
  }
  return 0;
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
