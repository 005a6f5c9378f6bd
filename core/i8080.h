// The processor: an Intel 8080 interpreter with this machine's timing and flag rules.
#pragma once

#include <cstdint>

// Runs whole instructions while the T-states charged in this call stay below `budget`
// (a budget of 0 or less runs nothing). Keeps no count between calls.
extern "C" void i8080_do_opcodes(int32_t budget);
