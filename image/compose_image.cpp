// lumbrek-compose: makes a machine image (82,188 bytes: memory, video RAM, port latches, register
// block) from an assembled ZI-01 program. The program goes into memory at its load address and its
// entry point into PC; the registers, the latches and the rest of memory are those every image of
// the machine starts with: video window out, palette 0x8F, SP 0xAFB2, memory and video zero.

#include <sys/stat.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "file_io.h"
#include "image_marker.h"
#include "machine_image.h"
#include "memory_map.h"

namespace {

// The first ROM address; a program's last byte must lie below it.
constexpr uint32_t kRomStart = 0xC000;
// The composed image leaves this byte 0x00 (the vector starts zeroed), and Compose refuses any
// program that covers it.
constexpr uint32_t kSelectorAddress = kKeyLayoutSelectorAddress;  // images hold 0x00 there

// Printed in full for --help, and after the message on every usage error.
const char kUsage[] =
    "Usage: lumbrek-compose --load ADDRESS --entry ADDRESS --output IMAGE PROGRAM\n"
    "\n"
    "Makes an 82,188-byte ZI-01 machine image from PROGRAM, a file of raw 8080 code and data:\n"
    "PROGRAM is placed in memory at the load address and the processor starts at the entry\n"
    "point. Everything else is what every image starts with: memory and video RAM zero, the\n"
    "port latches C0=00 C1=8F (palette) C2=FF (video window out) C3=88 D0=FE D1=FF D2=00 D3=8A\n"
    "and FF elsewhere, registers B=00 C=00 D=40 E=00 H=9C L=01 A=00 F=02 SP=AFB2.\n"
    "The program must end below the ROM at 0xC000 and leave 0xBE1D (the key layout selector)\n"
    "alone; the entry point must lie inside it. Addresses are decimal or 0x-prefixed hex.\n"
    "\n"
    "The image is written to a temporary file beside IMAGE and renamed, so a failed or\n"
    "interrupted run leaves IMAGE as it was. A new IMAGE gets mode 0666 less the umask; a\n"
    "replaced one keeps its mode. If IMAGE is a symbolic link, the file it points to is\n"
    "replaced; a file with no name (/dev/fd/N of a deleted file) is refused. An existing IMAGE\n"
    "that is PROGRAM, an executable or anything but a regular file is refused, and so are a\n"
    "PROGRAM that is not a regular file and an option given twice.\n"
    "A PROGRAM that holds the image marker (the tag that lumbrek-embed --tag prints, then a\n"
    "colon) is refused too: no image that holds it can be embedded.\n";

// Optionals let ParseArguments tell an option that was never given from one given twice.
struct Options {
  std::optional<uint32_t> load, entry;
  std::optional<std::string> output;
  std::string program;
};

// A "0x" or "0X" prefix switches to hex only when at least one character follows it; the rest must
// parse completely and be at most 0xFFFF, e.g. "0xC000" and "49152" both give 49152, "0x10000" and
// "12k" give nothing.
std::optional<uint32_t> ParseAddress(std::string_view text) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  uint32_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value > 0xFFFF) {
    return std::nullopt;
  }
  return value;
}

// Exit status 1: the image was not written.
[[noreturn]] void Fail(const std::string& message) {
  std::fprintf(stderr, "lumbrek-compose: %s\n", message.c_str());
  std::exit(1);
}

// Exit status 2 with the usage text, for bad or missing arguments.
[[noreturn]] void UsageError(const std::string& message) {
  std::fprintf(stderr, "lumbrek-compose: %s\n\n%s", message.c_str(), kUsage);
  std::exit(2);
}

// At least four hex digits, e.g. 0xBE1D, or 0x0000 for zero.
std::string Hex(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%04X", v);
  return buf;
}

Options ParseArguments(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Prints the usage and exits 0 even when other arguments are present, without checking those
    // that follow.
    if (arg == "--help" || arg == "-h") {
      std::fputs(kUsage, stdout);
      std::exit(0);
    }
    if (arg == "--load" || arg == "--entry" || arg == "--output" || arg == "-o") {
      // The next argument is taken as the value whatever it looks like, even one starting with
      // '-'.
      if (i + 1 == argc) UsageError(std::string(arg) + " needs a value");
      const std::string_view value = argv[++i];
      if (arg == "--output" || arg == "-o") {
        if (o.output) UsageError("--output (-o) given more than once");
        o.output = value;
        continue;
      }
      // --load and --entry share the duplicate check and the address parsing through this
      // reference.
      std::optional<uint32_t>& slot = arg == "--load" ? o.load : o.entry;
      if (slot) UsageError(std::string(arg) + " given more than once");
      slot = ParseAddress(value);
      if (!slot) {
        UsageError(std::string(arg) + ": '" + std::string(value) + "' is not an address 0..0xFFFF");
      }
    } else if (arg.starts_with("-") && arg.size() > 1) {
      UsageError("unknown option '" + std::string(arg) + "'");
    } else if (o.program.empty()) {
      o.program = arg;
    } else {
      UsageError("more than one program given");
    }
  }
  // Checked only after the loop, so options and the program may come in any order.
  if (!o.load) UsageError("no --load address given");
  if (!o.entry) UsageError("no --entry address given");
  if (!o.output || o.output->empty()) UsageError("no --output image given");
  if (o.program.empty()) UsageError("no program given");
  return o;
}

// Where the image goes: a new file, or a regular file that is neither the program nor executable.
OutputFile CheckOutput(const std::string& path, const InputFile& program) {
  // FindOutput fills `output` with whether the path exists and its file status; a path that does
  // not exist needs no further checks.
  OutputFile output;
  if (const std::string error = FindOutput(path, output); !error.empty()) Fail(error);
  if (!output.exists) return output;
  if (SameFile(output.info, program.Info())) {
    Fail(path + ": is the program " + program.Path() + " (the same file); not replacing it");
  }
  // Any one execute bit is enough to refuse; the mode is shown as four octal digits, e.g. 0755.
  if (output.info.st_mode & (S_IXUSR | S_IXGRP | S_IXOTH)) {
    char mode[8];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(output.info.st_mode & 07777));
    Fail(path + ": an executable (mode " + mode + "); not replacing it with an image");
  }
  return output;
}

// Checks where the program lands; on success returns the image.
std::vector<uint8_t> Compose(const Options& o, const std::vector<uint8_t>& program) {
  const uint32_t load = *o.load;
  const uint32_t entry = *o.entry;
  // Computed in 64 bits so load plus size cannot wrap around.
  const uint64_t end = uint64_t{load} + program.size();  // one past the last byte
  if (program.empty()) Fail(o.program + ": the program is empty");
  if (end > kRomStart) {
    Fail(o.program + ": " + std::to_string(program.size()) + " bytes at " + Hex(load) +
         " do not fit: they would overlap the ROM at 0xC000");
  }
  // Catches any overlap of the selector byte: e.g. load 0xBE00 with 0x1E bytes gives end 0xBE1E,
  // which covers 0xBE1D.
  if (load <= kSelectorAddress && kSelectorAddress < end) {
    Fail(o.program + ": the program (" + Hex(load) + "-" + Hex(uint32_t(end - 1)) +
         ") covers 0xBE1D, the key layout selector byte, which must stay 0x00");
  }
  // The entry must be one of the program's own bytes: load <= entry < end.
  if (entry < load || entry >= end) {
    Fail(o.program + ": entry point " + Hex(entry) + " lies outside the program (" + Hex(load) +
         "-" + Hex(uint32_t(end - 1)) + ")");
  }

  std::vector<uint8_t> image(kImageSize, 0);  // video block included
  // Memory starts at offset 0 of the image, so memory address `load` is image offset `load`; the
  // checks above keep the copy below 0xC000.
  std::copy(program.begin(), program.end(), image.begin() + load);

  uint8_t* latches = &image[kImagePortsOffset];
  // Every latch not set below keeps 0xFF.
  std::memset(latches, 0xFF, 0x100);
  latches[0xC0] = 0x00;
  latches[0xC1] = 0x8F;
  latches[0xC2] = 0xFF;
  latches[0xC3] = 0x88;
  latches[0xD0] = 0xFE;
  latches[0xD1] = 0xFF;
  latches[0xD2] = 0x00;
  latches[0xD3] = 0x8A;

  // Register block layout: B C D E H L A F, then SP and PC each low byte first; entry 0x1234 gives
  // 0x34, 0x12.
  const uint8_t regs[12] = {0x00,
                            0x00,
                            0x40,
                            0x00,
                            0x9C,
                            0x01,  // B C D E H L
                            0x00,
                            0x02,
                            0xB2,
                            0xAF,  // A F, SP low/high
                            static_cast<uint8_t>(entry),
                            static_cast<uint8_t>(entry >> 8)};
  std::copy(std::begin(regs), std::end(regs), image.begin() + kImageRegsOffset);

  // Searches the whole finished image, because lumbrek-embed refuses an image that holds the
  // marker anywhere; FindImageMarker returns the size when it is absent.
  if (const std::size_t at = FindImageMarker(image); at != image.size()) {
    Fail(o.program + ": holds the image marker (" + ImageMarkerText() + ") at " +
         Hex(static_cast<uint32_t>(at)) + "; an image that holds it cannot be embedded");
  }
  return image;
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = ParseArguments(argc, argv);
  InputFile program_file;
  // Opened before the output is checked, so CheckOutput can compare the two files' status.
  if (const std::string error = program_file.Open(options.program); !error.empty()) Fail(error);
  const OutputFile output = CheckOutput(*options.output, program_file);
  // The largest program that can be placed fills 0x0000-0xBE1C.
  std::vector<uint8_t> program;
  // The limit passed is the selector address, so a program loaded at 0 can at most end just below
  // it.
  if (const std::string error = program_file.Read(kSelectorAddress, program); !error.empty()) {
    Fail(error);
  }
  // Compose exits on any placement failure before ReplaceFile runs, so a refused program never
  // touches the output.
  if (const std::string error = ReplaceFile(output, Compose(options, program)); !error.empty()) {
    Fail(error);
  }
  return 0;
}
