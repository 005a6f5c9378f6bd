// Out-of-line copies of the interpreter's row readers, for the program's export table.
#include "ports.h"

[[gnu::used]] static int32_t (*const kExportedFkbdBase)(int32_t) = &fkbd_base;
[[gnu::used]] static int32_t (*const kExportedFkbdExt)(int32_t) = &fkbd_ext;
