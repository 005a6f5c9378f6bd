// The classic 8080 test programs (read from the shared data folder at test time), run under a
// small CP/M host; their printed output must match this processor's expected output byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "cpu_cpm.h"

namespace cpu_test {
namespace {

const std::string kCpuTests = std::string(LUMBREK_SHARED_DIR) + "/cpu-tests/";

struct Program {
  const char* name;
  int64_t max_t_states;
};

void PrintTo(const Program& p, std::ostream* os) { *os << p.name; }

class ClassicProgram : public ::testing::TestWithParam<Program> {};

TEST_P(ClassicProgram, PrintsExpectedOutput) {
  const Program& p = GetParam();
  std::string image, expected;
  if (!ReadFileBytes(kCpuTests + p.name + ".COM", &image) ||
      !ReadFileBytes(kCpuTests + "expected/" + p.name + ".txt", &expected)) {
    GTEST_SKIP() << "test program " << p.name << " not found in " << kCpuTests;
  }
  CpmHost host;
  host.Load(image);
  EXPECT_TRUE(host.RunToEnd(p.max_t_states)) << "did not jump to 0; output so far:\n"
                                             << host.output();
  EXPECT_EQ(host.output(), expected);
}

INSTANTIATE_TEST_SUITE_P(Cpu, ClassicProgram,
                         ::testing::Values(Program{"TST8080", 100'000'000},
                                           Program{"8080PRE", 100'000'000},
                                           Program{"CPUTEST", 2'000'000'000}
#ifdef LUMBREK_FULL_EXERCISER
                                           ,
                                           Program{"8080EXM", 30'000'000'000}
#endif
                                           ),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace cpu_test
