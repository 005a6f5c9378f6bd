// The program's export table entries for the keyboard row readers, which have two homes: the
// interpreter's copies (ports.h) and the keyboard unit's (keyboard_matrix.h). Both are exported
// under the one name each, as two symbol versions (the version nodes are in exports.ver), each
// entry running its own home's copy. The interpreter's entries are the default versions (`@@`):
// the keyboard ports read the rows through the interpreter's copies, so a lookup by plain name
// (dlsym) gets the copy that the machine calls; the keyboard unit's entries are found by version
// (dlvsym). The other exports need no wrapper: the link exports them by name.
#include <cstdint>

#include "keyboard_matrix.h"
#include "ports.h"

// g++ binds the version through the symver attribute, which survives link-time optimisation; a
// compiler without it gets the equivalent assembler directive.
#if defined(__has_attribute) && __has_attribute(symver)
#define LUMBREK_EXPORT_VERSION(function, versioned_name) \
  __attribute__((used, symver(versioned_name)))
#else
#define LUMBREK_EXPORT_VERSION(function, versioned_name) \
  __asm__(".symver " #function ", " versioned_name);     \
  __attribute__((used))
#endif

extern "C" {

LUMBREK_EXPORT_VERSION(ExportedInterpreterFkbdBase, "fkbd_base@@LUMBREK_INTERPRETER")
int32_t ExportedInterpreterFkbdBase(int32_t row) { return fkbd_base(row); }

LUMBREK_EXPORT_VERSION(ExportedInterpreterFkbdExt, "fkbd_ext@@LUMBREK_INTERPRETER")
int32_t ExportedInterpreterFkbdExt(int32_t row) { return fkbd_ext(row); }

LUMBREK_EXPORT_VERSION(ExportedKeyboardFkbdBase, "fkbd_base@LUMBREK_KEYBOARD")
int32_t ExportedKeyboardFkbdBase(int32_t row) { return keyboard_unit::fkbd_base(row); }

LUMBREK_EXPORT_VERSION(ExportedKeyboardFkbdExt, "fkbd_ext@LUMBREK_KEYBOARD")
int32_t ExportedKeyboardFkbdExt(int32_t row) { return keyboard_unit::fkbd_ext(row); }

}  // extern "C"
