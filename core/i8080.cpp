// The 8080 interpreter (being written).
#include "i8080.h"

extern "C" void i8080_do_opcodes(int32_t) {}
