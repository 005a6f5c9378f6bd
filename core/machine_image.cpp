// The reserved block that carries the machine image inside the executable, and the loading of
// that image into the machine state.
//
// The block is a marker text in code page 1251 that ends in a 32-hex-digit tag and a colon,
// followed by room for the image. The image build step finds the tag and writes an image into the
// bytes after the colon of the finished executable, so the program must read the bytes as they
// stand at run time, never what the compiler saw. The block is therefore laid out in assembler, in
// read-only data: the compiler knows nothing of its contents, so every read is a real load (under
// link-time optimisation too), and no copy of them, tag included, lands anywhere else in the
// executable (a constant defined in C++ is copied whole into the debug information).
#include "machine_image.h"

#include <cstddef>

#include "flag_table.h"
#include "machine_state.h"
#include "memory_map.h"

// The marker, 307 bytes: "Данные вставляются в такой последовательности " (46 bytes), the
// declarations of the inserted data (175 bytes), nine blanks, "Начало вставик данных далее после
// двоеточия " (44 bytes), the tag and the colon. Then 83,984 bytes: the image and zeros.
asm(R"(
    .pushsection .rodata.lumbrek_image_block, "a"
    .byte 0xC4,0xE0,0xED,0xED,0xFB,0xE5,0x20,0xE2,0xF1,0xF2,0xE0,0xE2,0xEB,0xFF,0xFE,0xF2
    .byte 0xF1,0xFF,0x20,0xE2,0x20,0xF2,0xE0,0xEA,0xEE,0xE9,0x20,0xEF,0xEE,0xF1,0xEB,0xE5
    .byte 0xE4,0xEE,0xE2,0xE0,0xF2,0xE5,0xEB,0xFC,0xED,0xEE,0xF1,0xF2,0xE8,0x20
    .ascii "memory: array[0..65535] of u8; video: array[0..16383] of u8; "
    .ascii "ports: array[0..255] of u8; Regs: array[1..12] of u8; "
    .ascii "r_A, r_B, r_C, r_D, r_E, r_H, r_L, r_F: u8; r_PC, r_SP: u16;"
    .ascii "         "
    .byte 0xCD,0xE0,0xF7,0xE0,0xEB,0xEE,0x20,0xE2,0xF1,0xF2,0xE0,0xE2,0xE8,0xEA,0x20,0xE4
    .byte 0xE0,0xED,0xED,0xFB,0xF5,0x20,0xE4,0xE0,0xEB,0xE5,0xE5,0x20,0xEF,0xEE,0xF1,0xEB
    .byte 0xE5,0x20,0xE4,0xE2,0xEE,0xE5,0xF2,0xEE,0xF7,0xE8,0xFF,0x20
    .ascii "261abbada174c342cb6e5db891eca7c6:"
    .globl lumbrek_image_block
    .hidden lumbrek_image_block
    .type lumbrek_image_block, %object
    .size lumbrek_image_block, 83984
lumbrek_image_block:
    .zero 83984
    .popsection
)");
static_assert(kReservedBlockSize == 83984 && kImageSize <= kReservedBlockSize);

extern "C" const unsigned char lumbrek_image_block[kReservedBlockSize];

namespace {

// Copies `count` image bytes starting at `base` into dest[0..count-1], a byte per ImageDword call.
void LoadBlock(uint8_t* dest, uint32_t count, uint32_t base) {
  for (uint32_t j = 0; j < count; ++j) {
    const uint32_t k = base + j;
    dest[j] = static_cast<uint8_t>(ImageDword(k / 4) >> (8 * (k % 4)));
  }
}

}  // namespace

uint32_t ImageDword(uint32_t i) {
  const unsigned char* b = lumbrek_image_block + 4 * static_cast<std::size_t>(i);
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
