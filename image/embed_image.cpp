// lumbrek-embed: the image build step. Writes a machine image into a finished executable, into the
// reserved block that follows the image marker's tag and colon, and changes no other byte.
//
// The result goes to a temporary file beside the executable that is renamed over it once complete,
// so a failure at any point leaves the executable exactly as it was.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "file_io.h"
#include "image_marker.h"
#include "machine_image.h"

namespace {

constexpr const char* kUsage =
    "Usage: lumbrek-embed EXECUTABLE IMAGE\n"
    "       lumbrek-embed --tag\n"
    "       lumbrek-embed --help\n"
    "\n"
    "Writes the machine image IMAGE (exactly 82188 bytes: memory, video RAM, port latches,\n"
    "register block) into EXECUTABLE, over the 82188 bytes that follow the image marker's tag\n"
    "and its colon. No other byte changes, so the tool can run again on its own output to\n"
    "replace the image. If EXECUTABLE is a symbolic link, the file it points to is patched;\n"
    "a file with no name (/dev/fd/N of a deleted file) is refused.\n"
    "\n"
    "The executable is replaced as a whole (a temporary file beside it, renamed into place) and\n"
    "keeps its permission bits; an interrupted run removes the temporary file. Nothing is changed\n"
    "when the image has another length, when the tag followed by a colon occurs in the executable\n"
    "not exactly once or in the image at all, when fewer than 82188 bytes follow it, when either\n"
    "file is not a regular file, when the executable is over 256 MiB, when IMAGE is EXECUTABLE\n"
    "itself, or when a file cannot be read or written.\n"
    "\n"
    "  --tag    print the tag that marks the image block, then exit\n"
    "  --help   print this text, then exit\n"
    "\n"
    "Exit status: 0 on success, 1 when the image was not written, 2 on a usage error.\n";

constexpr int kFailed = 1;
constexpr int kUsageError = 2;

// The largest executable taken; the program is a few megabytes, with the sanitizers a few dozen.
constexpr std::uint64_t kMaxExecutableSize = std::uint64_t{256} << 20;

void Fail(const std::string& message) {
  std::fprintf(stderr, "lumbrek-embed: %s\n", message.c_str());
}

int Embed(const std::string& executable, const std::string& image_path) {
  // Patch the file itself, not a symbolic link to it; anything but a regular file, and a file
  // with no name, is refused before it is opened.
  OutputFile output;
  InputFile target;
  InputFile image_file;
  std::string error = FindOutput(executable, output);
  if (error.empty()) error = target.Open(executable);
  if (error.empty()) error = image_file.Open(image_path);
  if (!error.empty()) {
    Fail(error);
    return kFailed;
  }
  if (SameFile(image_file.Info(), target.Info())) {
    Fail(image_path + ": is the executable " + executable + " (the same file)");
    return kFailed;
  }
  if (image_file.Size() != kImageSize) {
    Fail(image_path + ": is " + std::to_string(image_file.Size()) +
         " bytes long; an image is exactly " + std::to_string(kImageSize) + " bytes");
    return kFailed;
  }
  std::vector<unsigned char> image;
  std::vector<unsigned char> bytes;
  error = image_file.Read(kImageSize, image);
  if (error.empty()) error = target.Read(kMaxExecutableSize, bytes);
  if (!error.empty()) {
    Fail(error);
    return kFailed;
  }

  const std::string marker = ImageMarkerText();
  if (const std::size_t at = FindImageMarker(image); at != image.size()) {
    Fail(image_path + ": holds the image marker (" + marker + ") at offset " + std::to_string(at) +
         "; an image that holds it cannot be embedded");
    return kFailed;
  }
  const std::size_t first = FindImageMarker(bytes);
  if (first == bytes.size()) {
    Fail(executable + ": no image marker (" + marker + ")");
    return kFailed;
  }
  std::size_t count = 1;
  for (std::size_t at = FindImageMarker(bytes, first + 1); at != bytes.size();
       at = FindImageMarker(bytes, at + 1)) {
    ++count;
  }
  if (count > 1) {
    Fail(executable + ": the image marker (" + marker + ") occurs " + std::to_string(count) +
         " times; it must occur exactly once");
    return kFailed;
  }
  const std::size_t start = first + marker.size();
  if (bytes.size() - start < kImageSize) {
    Fail(executable + ": only " + std::to_string(bytes.size() - start) +
         " bytes follow the image marker; the image needs " + std::to_string(kImageSize));
    return kFailed;
  }

  std::copy(image.begin(), image.end(), bytes.begin() + static_cast<std::ptrdiff_t>(start));
  if (const std::string write_error = ReplaceFile(output, bytes); !write_error.empty()) {
    Fail(write_error);
    return kFailed;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args;
  bool options_done = false;
  bool tag = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!options_done && arg == "--") {
      options_done = true;
    } else if (!options_done && (arg == "--help" || arg == "-h")) {
      std::fputs(kUsage, stdout);
      return 0;
    } else if (!options_done && arg == "--tag") {
      if (tag) {
        Fail("--tag given more than once");
        return kUsageError;
      }
      tag = true;
    } else if (!options_done && arg.size() > 1 && arg[0] == '-') {
      Fail("unknown option " + arg);
      std::fputs(kUsage, stderr);
      return kUsageError;
    } else {
      args.push_back(arg);
    }
  }
  if (tag && args.empty()) {
    std::printf("%.*s\n", static_cast<int>(kImageMarkerTag.size()), kImageMarkerTag.data());
    return 0;
  }
  if (tag || args.size() != 2) {
    std::fputs(kUsage, stderr);
    return kUsageError;
  }
  return Embed(args[0], args[1]);
}
