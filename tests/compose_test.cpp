// lumbrek-compose, the tool that makes a machine image from an assembled program: where the
// program and its entry point land, and the refusals (doesn't fit, covers the key layout selector
// byte, entry outside, missing file, bad numbers), each with a message and no image written.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int status;
  std::string err;
};

class Compose : public testing::Test {
 protected:
  void SetUp() override {
    dir_ =
        fs::temp_directory_path() / ("lumbrek-compose-" + std::to_string(::getpid()) + "-" +
                                     testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string Program(size_t size, uint8_t first = 0xC3) {
    std::vector<char> bytes(size, 0x76);
    if (size > 0) bytes[0] = static_cast<char>(first);
    const fs::path path = dir_ / "program.bin";
    std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
    return path.string();
  }

  // Runs the tool with `args` (shell words); stderr is captured.
  Outcome Run(const std::string& args) {
    const fs::path err = dir_ / "stderr.txt";
    const std::string command =
        std::string(LUMBREK_COMPOSE) + " " + args + " >/dev/null 2>'" + err.string() + "'";
    const int raw = std::system(command.c_str());
    std::ifstream in(err);
    std::stringstream text;
    text << in.rdbuf();
    return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, text.str()};
  }

  std::string Image() const { return (dir_ / "out.img").string(); }

  std::vector<uint8_t> ReadImage() const {
    std::ifstream in(Image(), std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  }

  // Files in the work directory other than the program and the captured stderr.
  std::vector<std::string> Leftovers() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_)) {
      const std::string name = entry.path().filename().string();
      if (name != "program.bin" && name != "stderr.txt" && name != "dir") names.push_back(name);
    }
    return names;
  }

  fs::path dir_;
};

TEST_F(Compose, PlacesProgramAndEntryInAnOtherwiseStandardImage) {
  const std::string program = Program(0x300, 0x31);
  const Outcome o = Run("--load 0x1200 --entry 4610 --output " + Image() + " " + program);
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<uint8_t> image = ReadImage();
  ASSERT_EQ(image.size(), 82188u);
  EXPECT_EQ(image[0x11FF], 0x00);
  EXPECT_EQ(image[0x1200], 0x31);
  EXPECT_EQ(image[0x1201], 0x76);
  EXPECT_EQ(image[0x14FF], 0x76);
  EXPECT_EQ(image[0x1500], 0x00);
  EXPECT_EQ(image[0x14100 + 10], 0x02) << "PC low";  // 4610 = 0x1202
  EXPECT_EQ(image[0x14100 + 11], 0x12) << "PC high";
  EXPECT_EQ(image[0x14100 + 8], 0xB2) << "SP low";
  EXPECT_EQ(image[0x14100 + 9], 0xAF) << "SP high";
  EXPECT_EQ(image[0x14000 + 0xC2], 0xFF) << "video window out";
  EXPECT_EQ(image[0x14000 + 0xC1], 0x8F) << "palette";
  EXPECT_EQ(image[0x14000 + 0x42], 0xFF) << "an unused latch";
  EXPECT_EQ(Leftovers(), std::vector<std::string>{"out.img"});
}

TEST_F(Compose, ReplacesAnExistingImageWhole) {
  std::ofstream(Image()) << std::string(100000, 'x');
  const Outcome o = Run("--load 0 --entry 0 -o " + Image() + " " + Program(1));
  ASSERT_EQ(o.status, 0) << o.err;
  const std::vector<uint8_t> image = ReadImage();
  ASSERT_EQ(image.size(), 82188u);
  EXPECT_EQ(image[0], 0xC3);
  EXPECT_EQ(image[82187], 0x00);
}

TEST_F(Compose, TakesProgramsUpToTheEdges) {
  struct Case {
    const char* what;
    std::string load, entry;
    size_t size;
  };
  const Case cases[] = {
      {"ends at 0xBFFF", "0xBE1E", "0xBFFF", 0xC000 - 0xBE1E},
      {"ends just below 0xBE1D", "0x8000", "0x8000", 0xBE1D - 0x8000},
      {"fills 0x0000-0xBE1C", "0", "0xBE1C", 0xBE1D},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome o = Run("--load " + c.load + " --entry " + c.entry + " --output " + Image() +
                          " " + Program(c.size));
    EXPECT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(ReadImage().size(), 82188u);
    fs::remove(Image());
  }
}

TEST_F(Compose, RefusesBadInputWithAMessageAndNoImage) {
  struct Case {
    const char* what;
    std::string args;  // %P: a program of `size` bytes, %O: the image path
    size_t size;
    int status;
    const char* message;
  };
  fs::create_directories(dir_ / "dir");
  const Case cases[] = {
      {"missing program", "--load 0x8000 --entry 0x8000 -o %O /nonexistent/program.bin", 0, 1,
       "cannot read program"},
      {"program is a directory", "--load 0x8000 --entry 0x8000 -o %O " + (dir_ / "dir").string(), 0,
       1, "is a directory"},
      {"empty program", "--load 0x8000 --entry 0x8000 -o %O %P", 0, 1, "is empty"},
      {"one byte into the ROM", "--load 0xBE1E --entry 0xBE1E -o %O %P", 0xC001 - 0xBE1E, 1,
       "overlap the ROM"},
      {"loaded in the ROM", "--load 0xC000 --entry 0xC000 -o %O %P", 1, 1, "overlap the ROM"},
      {"past 0xFFFF", "--load 0xFFFF --entry 0xFFFF -o %O %P", 2, 1, "overlap the ROM"},
      {"covers 0xBE1D", "--load 0xB000 --entry 0xB000 -o %O %P", 0xE1E, 1, "0xBE1D"},
      {"starts at 0xBE1D", "--load 0xBE1D --entry 0xBE1D -o %O %P", 1, 1, "0xBE1D"},
      {"entry one past the end", "--load 0x8000 --entry 0x8010 -o %O %P", 0x10, 1,
       "lies outside the program"},
      {"entry below the load address", "--load 0x8000 --entry 0x7FFF -o %O %P", 0x10, 1,
       "lies outside the program"},
      {"address too large", "--load 0x10000 --entry 0x8000 -o %O %P", 1, 2, "not an address"},
      {"negative address", "--load -1 --entry 0x8000 -o %O %P", 1, 2, "not an address"},
      {"trailing junk", "--load 0x80g0 --entry 0x8000 -o %O %P", 1, 2, "not an address"},
      {"bare 0x", "--load 0x --entry 0x8000 -o %O %P", 1, 2, "not an address"},
      {"no entry", "--load 0x8000 -o %O %P", 1, 2, "no --entry"},
      {"no output", "--load 0x8000 --entry 0x8000 %P", 1, 2, "no --output"},
      {"no program", "--load 0x8000 --entry 0x8000 -o %O", 1, 2, "no program"},
      {"value missing", "--entry 0x8000 -o %O %P --load", 1, 2, "needs a value"},
      {"unknown option", "--base 0x8000 --entry 0x8000 -o %O %P", 1, 2, "unknown option"},
      {"output directory missing",
       "--load 0x8000 --entry 0x8000 -o " + (dir_ / "no" / "out.img").string() + " %P", 1, 1,
       "cannot create"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string args = c.args;
    if (auto at = args.find("%P"); at != std::string::npos) args.replace(at, 2, Program(c.size));
    if (auto at = args.find("%O"); at != std::string::npos) args.replace(at, 2, Image());
    const Outcome o = Run(args);
    EXPECT_EQ(o.status, c.status);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    EXPECT_EQ(o.err.rfind("lumbrek-compose: ", 0), 0u) << o.err;
    EXPECT_EQ(Leftovers(), std::vector<std::string>{});
  }
}

TEST_F(Compose, HelpDescribesTheTool) {
  const std::string out = (dir_ / "help.txt").string();
  ASSERT_EQ(std::system((std::string(LUMBREK_COMPOSE) + " --help >" + out).c_str()), 0);
  std::stringstream text;
  text << std::ifstream(out).rdbuf();
  EXPECT_NE(text.str().find("--load"), std::string::npos);
  EXPECT_NE(text.str().find("82,188"), std::string::npos);
  fs::remove(out);
}

}  // namespace
