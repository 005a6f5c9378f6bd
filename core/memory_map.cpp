// Storage of the screen-update state, and the out-of-line copy of do_read that the program
// exports by name (see memory_map.h).
#include "memory_map.h"

int32_t RedrawAllPending;
int32_t VideoDirty;
uint32_t DirtyLow;
uint32_t DirtyHigh;

// Taking the address makes the compiler emit a callable do_read for the export table.
[[gnu::used]] static int32_t (*const kExportedDoRead)(int32_t) = &do_read;
