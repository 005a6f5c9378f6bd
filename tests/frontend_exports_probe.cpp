// A library preloaded into the built program (LD_PRELOAD) that looks up the program's exports the
// way another library loaded into it would: every name by plain name (dlsym), the keyboard row
// readers also by version (dlvsym). It calls the row readers through what it found, prints one
// line per finding and a verdict, and ends the process from its constructor, before main() runs.
#include <dlfcn.h>
#include <sys/auxv.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <initializer_list>

namespace {

using RowReader = int32_t (*)(int32_t);

int failures = 0;

void Fail(const char* what, const char* name) {
  std::printf("FAIL: %s: %s\n", name, what);
  ++failures;
}

// The start of the program's own file mapping: its program headers lie in it.
const void* ProgramBase() {
  Dl_info info;
  const void* headers = reinterpret_cast<const void*>(getauxval(AT_PHDR));
  return dladdr(headers, &info) ? info.dli_fbase : nullptr;
}

bool InProgram(void* address) {
  Dl_info info;
  return dladdr(address, &info) && info.dli_fbase == ProgramBase();
}

void* LookUp(const char* name) {
  void* address = dlsym(RTLD_DEFAULT, name);
  if (!address) {
    Fail("dlsym finds nothing", name);
  } else if (!InProgram(address)) {
    Fail("dlsym finds it outside the program", name);
  }
  return address;
}

// Both entries of a row reader: found by version, two functions, the default one the
// interpreter's, and all three reading the same rows (no key is held before main()).
void CheckTwoHomed(const char* name, int rows) {
  void* plain = LookUp(name);
  void* interpreter = dlvsym(RTLD_DEFAULT, name, "LUMBREK_INTERPRETER");
  void* keyboard = dlvsym(RTLD_DEFAULT, name, "LUMBREK_KEYBOARD");
  if (!interpreter) Fail("dlvsym LUMBREK_INTERPRETER finds nothing", name);
  if (!keyboard) Fail("dlvsym LUMBREK_KEYBOARD finds nothing", name);
  if (!plain || !interpreter || !keyboard) return;
  if (interpreter == keyboard) Fail("both versions are one function", name);
  if (plain != interpreter) Fail("the plain name is not the LUMBREK_INTERPRETER entry", name);
  if (!InProgram(interpreter) || !InProgram(keyboard))
    Fail("a version is outside the program", name);
  for (int row = 0; row < rows; ++row) {
    const int32_t a = reinterpret_cast<RowReader>(plain)(row);
    const int32_t b = reinterpret_cast<RowReader>(interpreter)(row);
    const int32_t c = reinterpret_cast<RowReader>(keyboard)(row);
    if (a != 0 || b != 0 || c != 0) {
      std::printf("FAIL: %s(%d): plain %d, interpreter %d, keyboard %d; want 0\n", name, row, a, b,
                  c);
      ++failures;
    }
  }
  std::printf("%s: plain = LUMBREK_INTERPRETER %p, LUMBREK_KEYBOARD %p, %d rows read 0\n", name,
              interpreter, keyboard, rows);
}

__attribute__((constructor)) void Probe() {
  for (const char* name : {"i8080_do_opcodes", "do_read", "ResetComp", "SetMem48669"}) {
    if (void* address = LookUp(name)) std::printf("%s: %p\n", name, address);
  }
  CheckTwoHomed("fkbd_base", 8);
  CheckTwoHomed("fkbd_ext", 4);
  std::printf(failures ? "probe: %d failures\n" : "probe: all exports found\n", failures);
  std::fflush(stdout);
  _exit(failures ? 1 : 0);  // before main(): no window
}

}  // namespace
