// The reserved block that carries the machine image inside the executable, and the loading of
// that image into the machine state.
//
// The block is a marker text in code page 1251 that ends in a 32-hex-digit tag and a colon,
// followed by room for the image. The image build step finds the tag and writes an image into the
// bytes after the colon of the finished executable, so the program must read the bytes as they
// stand at run time, never what the compiler saw: ImageBytes() hides the block's address from the
// optimiser.
#include "machine_image.h"

#include <array>
#include <cstddef>

#include "flag_table.h"
#include "machine_state.h"
#include "memory_map.h"

namespace {

template <std::size_t N>
constexpr std::array<char, N - 1> WithoutTerminator(const char (&text)[N]) {
  std::array<char, N - 1> bytes{};
  for (std::size_t i = 0; i + 1 < N; ++i) bytes[i] = text[i];
  return bytes;
}

struct ReservedBlock {
  std::array<char, 308> marker;
  unsigned char image[kReservedBlockSize];
};

// "Данные вставляются в такой последовательности " / "Начало вставик данных далее после
// двоеточия ", in code page 1251.
[[gnu::used]] const ReservedBlock kReservedBlock = {
    WithoutTerminator(
        "\xC4\xE0\xED\xED\xFB\xE5\x20\xE2\xF1\xF2\xE0\xE2\xEB\xFF\xFE\xF2\xF1\xFF\x20\xE2\x20\xF2"
        "\xE0\xEA\xEE\xE9\x20\xEF\xEE\xF1\xEB\xE5\xE4\xEE\xE2\xE0\xF2\xE5\xEB\xFC\xED\xEE\xF1\xF2"
        "\xE8\x20"
        "memory: array[0..65535] of byte; video: array[0..16383] of byte; "
        "ports: array[0..255] of byte; Regs: array[1..12] of byte; "
        "r_A,r_B,r_C,r_D,r_E,r_H,r_L,r_F:byte; r_PC,r_SP:word;"
        "         "
        "\xCD\xE0\xF7\xE0\xEB\xEE\x20\xE2\xF1\xF2\xE0\xE2\xE8\xEA\x20\xE4\xE0\xED\xED\xFB\xF5\x20"
        "\xE4\xE0\xEB\xE5\xE5\x20\xEF\xEE\xF1\xEB\xE5\x20\xE4\xE2\xEE\xE5\xF2\xEE\xF7\xE8\xFF\x20"
        "261abbada174c342cb6e5db891eca7c6:"),
    {}};

const unsigned char* ImageBytes() {
  const unsigned char* bytes = kReservedBlock.image;
  asm("" : "+r"(bytes));  // the contents are written after linking; do not fold them
  return bytes;
}

// Copies `count` image bytes starting at `base` into dest[0..count-1], a byte per ImageDword call.
void LoadBlock(uint8_t* dest, uint32_t count, uint32_t base) {
  for (uint32_t j = 0; j < count; ++j) {
    const uint32_t k = base + j;
    dest[j] = static_cast<uint8_t>(ImageDword(k / 4) >> (8 * (k % 4)));
  }
}

}  // namespace

uint32_t ImageDword(uint32_t i) {
  const unsigned char* b = ImageBytes() + 4 * static_cast<std::size_t>(i);
  return b[0] | (b[1] << 8) | (b[2] << 16) | (static_cast<uint32_t>(b[3]) << 24);
}

void LoadMemory(uint32_t base) { LoadBlock(memory, kMemorySize, base); }
void LoadVideo(uint32_t base) { LoadBlock(video, kVideoSize, base); }
void LoadPorts(uint32_t base) { LoadBlock(ports, kPortCount, base); }
void LoadRegs(uint32_t base) { LoadBlock(Regs + 1, 12, base); }

void InitMachine() {
  LoadMemory(kImageMemoryOffset);
  LoadVideo(kImageVideoOffset);
  LoadPorts(kImagePortsOffset);
  LoadRegs(kImageRegsOffset);
  ResetComp();
}

extern "C" void ResetComp() {
  SetFlagMasks();
  MakeFlagTable();
  r_B = Regs[1];
  r_C = Regs[2];
  r_D = Regs[3];
  r_E = Regs[4];
  r_H = Regs[5];
  r_L = Regs[6];
  r_A = Regs[7];
  r_F = Regs[8];
  r_SP = Regs[9] + 256 * Regs[10];
  r_PC = Regs[11] + 256 * Regs[12];
  RedrawAllPending = 1;
}
