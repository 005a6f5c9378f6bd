// The machine image the executable carries (memory, video RAM, port latches, register block:
// 82,188 bytes after a fixed marker), its loading into the machine state, and the processor reset.
#pragma once

#include <cstdint>

inline constexpr uint32_t kImageSize = 82188;  // 0x1410C, 20,547 little-endian words
inline constexpr uint32_t kImageMemoryOffset = 0x00000;
inline constexpr uint32_t kImageVideoOffset = 0x10000;
inline constexpr uint32_t kImagePortsOffset = 0x14000;
inline constexpr uint32_t kImageRegsOffset = 0x14100;
inline constexpr uint32_t kReservedBlockSize = 83984;  // image plus zero padding after the marker

// Image bytes 4i..4i+3, little-endian. Callers pass 0..20546.
uint32_t ImageDword(uint32_t i);

void LoadMemory(uint32_t base);
void LoadVideo(uint32_t base);
void LoadPorts(uint32_t base);
void LoadRegs(uint32_t base);

// Copies the image into the machine state, then resets the processor.
void InitMachine();

// Builds the flag table, loads the registers from the register block, requests a full redraw.
extern "C" void ResetComp();
