// lumbrek-compose, the tool that makes a machine image from an assembled program: where the
// program and its entry point land, and the refusals (doesn't fit, covers the key layout selector
// byte, entry outside, missing file, bad numbers), each with a message and no image written; the
// files it must not touch or block on (FIFOs, huge files, its own input, executables, a descriptor
// of a file that has no name or that is open for appending), the mode of what it writes, and stop
// signals while it writes.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_dir.h"

namespace fs = std::filesystem;

namespace {

struct Outcome {
  int status;
  std::string err;
};

class Compose : public testing::Test {
 protected:
  std::string Program(size_t size, uint8_t first = 0xC3) {
    std::vector<char> bytes(size, 0x76);
    if (size > 0) bytes[0] = static_cast<char>(first);
    const fs::path path = dir_ / "program.bin";
    std::ofstream(path, std::ios::binary).write(bytes.data(), bytes.size());
    return path.string();
  }

  // Runs the tool with `args` (shell words; a redirection of stdout among them replaces
  // /dev/null) in the work directory, under a time limit, after the shell commands `prefix`;
  // stderr is captured. A signal that ended the tool gives 128 + its number, as in the shell.
  Outcome Run(const std::string& args, const std::string& prefix = "") {
    const fs::path err = dir_ / "stderr.txt";
    const std::string command = "cd '" + dir_.string() + "' && " + prefix + " timeout 30 " +
                                LUMBREK_COMPOSE + " >/dev/null " + args + " 2>'" + err.string() +
                                "'";
    const int raw = std::system(command.c_str());
    std::ifstream in(err);
    std::stringstream text;
    text << in.rdbuf();
    const int status = WIFEXITED(raw)     ? WEXITSTATUS(raw)
                       : WIFSIGNALED(raw) ? 128 + WTERMSIG(raw)
                                          : -1;
    return {status, text.str()};
  }

  // Every entry of a folder but the captured output, with its type, mode, link target, size and,
  // for files up to 1 MiB, a hash of the contents.
  std::map<std::string, std::string> Snapshot(const fs::path& dir) const {
    std::map<std::string, std::string> entries;
    for (const auto& entry : fs::directory_iterator(dir)) {
      const std::string name = entry.path().filename().string();
      if (name == "stderr.txt" || name == "trace.txt") continue;
      struct stat info {};
      EXPECT_EQ(lstat(entry.path().c_str(), &info), 0) << name;
      char mode[16];
      std::snprintf(mode, sizeof mode, "%06o ", static_cast<unsigned>(info.st_mode));
      std::string& text = entries[name] = mode;
      if (S_ISLNK(info.st_mode)) {
        text += "-> " + fs::read_symlink(entry.path()).string();
      } else if (S_ISDIR(info.st_mode)) {
        text += "dir {";
        for (const auto& [inner, what] : Snapshot(entry.path())) text += inner + ": " + what + "; ";
        text += "}";
      } else {
        text += std::to_string(info.st_size) + " bytes";
        if (S_ISREG(info.st_mode) && info.st_size <= (1 << 20)) {
          std::ifstream in(entry.path(), std::ios::binary);
          const std::string bytes((std::istreambuf_iterator<char>(in)),
                                  std::istreambuf_iterator<char>());
          text += ", hash " + std::to_string(std::hash<std::string>{}(bytes));
        }
      }
    }
    return entries;
  }

  void Clear() {
    for (const auto& entry : fs::directory_iterator(dir_)) fs::remove_all(entry.path());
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

  const ScratchDir scratch_{"lumbrek-compose-"};
  const fs::path dir_ = scratch_.path();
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
  const Case cases[] = {
      {"missing program", "--load 0x8000 --entry 0x8000 -o %O /nonexistent/program.bin", 0, 1,
       "/nonexistent/program.bin: cannot read: No such file or directory"},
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

// Files the tool must not block on, read whole, or replace. Each case starts from a work directory
// holding only a 16-byte program.bin plus what it makes; every refusal names the file and the
// reason and leaves every file as it was.
TEST_F(Compose, RefusesFilesItMustNotBlockOnReadWholeOrReplace) {
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> make;
    std::string args;
    int status;
    std::string message;  // the first line of stderr after "lumbrek-compose: "
  };
  const auto fifo = [](const char* name) {
    return [name](const fs::path& dir) { ASSERT_EQ(mkfifo((dir / name).c_str(), 0644), 0); };
  };
  const auto file = [](const char* name, size_t size, fs::perms mode) {
    return [=](const fs::path& dir) {
      std::ofstream(dir / name, std::ios::binary) << std::string(size, 'x');
      fs::permissions(dir / name, mode);
    };
  };
  const auto symlink = [](const char* target, const char* name) {
    return [=](const fs::path& dir) { fs::create_symlink(target, dir / name); };
  };
  const auto none = [](const fs::path&) {};
  const std::string place = "--load 0x8000 --entry 0x8000 ";
  const Case cases[] = {
      {"program is a FIFO", fifo("fifo"), place + "-o out.img fifo", 1,
       "fifo: not a regular file (a FIFO)"},
      {"output is a FIFO", fifo("fifo"), place + "-o fifo program.bin", 1,
       "fifo: not a regular file (a FIFO)"},
      {"program is a directory", [](const fs::path& d) { fs::create_directory(d / "dir"); },
       place + "-o out.img dir", 1, "dir: not a regular file (a directory)"},
      {"output is a directory", [](const fs::path& d) { fs::create_directory(d / "dir"); },
       place + "-o dir program.bin", 1, "dir: not a regular file (a directory)"},
      {"8 GiB sparse program",
       [](const fs::path& d) {
         std::ofstream(d / "big.bin").close();
         fs::resize_file(d / "big.bin", uint64_t{8} << 30);
       },
       place + "-o out.img big.bin", 1,
       "big.bin: is 8589934592 bytes long; the largest accepted is 48669 bytes"},
      {"one byte over the largest program", file("big.bin", 0xBE1E, fs::perms(0644)),
       "--load 0 --entry 0 -o out.img big.bin", 1,
       "big.bin: is 48670 bytes long; the largest accepted is 48669 bytes"},
      {"output is the program", none, place + "--output program.bin program.bin", 1,
       "program.bin: is the program program.bin (the same file); not replacing it"},
      {"output is the program by another path", none, place + "-o ./program.bin program.bin", 1,
       "./program.bin: is the program program.bin (the same file); not replacing it"},
      {"output is a hard link to the program",
       [](const fs::path& d) { fs::create_hard_link(d / "program.bin", d / "hard.img"); },
       place + "-o hard.img program.bin", 1,
       "hard.img: is the program program.bin (the same file); not replacing it"},
      {"output is a symbolic link to the program", symlink("program.bin", "link.img"),
       place + "-o link.img program.bin", 1,
       "link.img: is the program program.bin (the same file); not replacing it"},
      {"output is an executable", file("exe", 100, fs::perms(0755)), place + "-o exe program.bin",
       1, "exe: an executable (mode 0755); not replacing it with an image"},
      {"output executable by others only", file("exe", 100, fs::perms(0641)),
       place + "-o exe program.bin", 1,
       "exe: an executable (mode 0641); not replacing it with an image"},
      {"output links to an executable",
       [&](const fs::path& d) {
         file("exe", 100, fs::perms(0700))(d);
         fs::create_symlink("exe", d / "link.img");
       },
       place + "-o link.img program.bin", 1,
       "link.img: an executable (mode 0700); not replacing it with an image"},
      {"output links nowhere", symlink("missing.img", "link.img"),
       place + "-o link.img program.bin", 1,
       "link.img: not writing through a dangling symbolic link"},
      {"--load twice", none, "--load 0xBFFF --load 0x8000 --entry 0x8000 -o out.img program.bin", 2,
       "--load given more than once"},
      {"--entry twice", none, "--load 0x8000 --entry 0x8000 --entry 0x8001 -o a.img program.bin", 2,
       "--entry given more than once"},
      {"-o and --output", none, place + "-o a.img --output b.img program.bin", 2,
       "--output (-o) given more than once"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    Program(16);
    c.make(dir_);
    const auto before = Snapshot(dir_);
    const Outcome o = Run(c.args);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_EQ(o.err.substr(0, o.err.find('\n')), "lumbrek-compose: " + c.message);
    EXPECT_EQ(Snapshot(dir_), before);
  }
}

// A standard stream named as a file (/dev/stdin, /dev/stdout) that is a pipe is refused as the
// FIFO it is, under the name given, whether it is the program or the output.
TEST_F(Compose, RefusesAPipeBehindAStandardStream) {
  const std::string place = "--load 0x8000 --entry 0x8000 ";
  const struct {
    const char* args;
    const char* message;
  } cases[] = {
      {"-o /dev/stdout program.bin", "/dev/stdout: not a regular file (a FIFO)"},
      {"-o /dev/stdin program.bin", "/dev/stdin: not a regular file (a FIFO)"},
      {"-o out.img /dev/stdin", "/dev/stdin: not a regular file (a FIFO)"},
      {"-o out.img /dev/stdout", "/dev/stdout: not a regular file (a FIFO)"},
  };
  Program(16);
  const auto before = Snapshot(dir_);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args);
    // Both streams pipes; pipefail gives the tool's status.
    const std::string command = "cd '" + dir_.string() +
                                "' && bash -o pipefail -c ': | timeout 30 " + LUMBREK_COMPOSE +
                                " " + place + c.args + " | cat >/dev/null' 2>stderr.txt";
    const int raw = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(raw));
    EXPECT_EQ(WEXITSTATUS(raw), 1);
    std::stringstream err;
    err << std::ifstream(dir_ / "stderr.txt").rdbuf();
    EXPECT_EQ(err.str(), std::string("lumbrek-compose: ") + c.message + "\n");
    EXPECT_EQ(Snapshot(dir_), before);
  }
}

// A new image gets 0666 less the umask; a replaced one keeps its mode, whatever the umask.
TEST_F(Compose, NewImageFollowsTheUmaskAndAReplacedOneKeepsItsMode) {
  struct Case {
    const char* umask;
    int existing;  // the mode of an image already there, or -1
    int mode;
  };
  const Case cases[] = {
      {"077", -1, 0600},   {"022", -1, 0644},   {"002", -1, 0664},   {"000", -1, 0666},
      {"077", 0644, 0644}, {"022", 0600, 0600}, {"000", 0444, 0444}, {"077", 0620, 0620},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("umask ") + c.umask + ", existing " + std::to_string(c.existing));
    Clear();
    if (c.existing >= 0) {
      std::ofstream(Image()) << "old";
      fs::permissions(Image(), fs::perms(c.existing));
    }
    const Outcome o =
        Run("--load 0 --entry 0 -o out.img " + Program(1), "umask " + std::string(c.umask) + ";");
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(ReadImage().size(), 82188u);
    struct stat info {};
    ASSERT_EQ(stat(Image().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, static_cast<mode_t>(c.mode));
    EXPECT_EQ(Leftovers(), std::vector<std::string>{"out.img"});
  }
}

// A symbolic link output stays a link; the file it points to, in another folder, gets the image
// and keeps its mode, and no temporary file is left in either folder.
TEST_F(Compose, WritesThroughASymbolicLink) {
  fs::create_directory(dir_ / "images");
  std::ofstream(dir_ / "images" / "real.img") << "old";
  fs::permissions(dir_ / "images" / "real.img", fs::perms(0640));
  fs::create_symlink("images/real.img", dir_ / "link.img");
  const Outcome o = Run("--load 0 --entry 0 -o link.img " + Program(1));
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(fs::read_symlink(dir_ / "link.img"), "images/real.img");
  EXPECT_EQ(fs::file_size(dir_ / "images" / "real.img"), 82188u);
  EXPECT_EQ(fs::status(dir_ / "images" / "real.img").permissions(), fs::perms(0640));
  EXPECT_EQ(Snapshot(dir_ / "images").size(), 1u);
  EXPECT_EQ(Snapshot(dir_).size(), 3u);  // images, link.img, program.bin
}

// An open file, not close-on-exec so that the tool run through the shell inherits it; closed at the
// end of the scope.
struct Descriptor {
  Descriptor(const fs::path& path, int flags) : fd(::open(path.c_str(), flags, 0644)) {}
  Descriptor(const Descriptor&) = delete;
  Descriptor& operator=(const Descriptor&) = delete;
  ~Descriptor() {
    if (fd >= 0) close(fd);
  }
  const int fd;
};

// An output named by a descriptor's link (/dev/fd/N, /proc/self/fd/N) is written through only to
// the very file the descriptor holds. Once that file's name is removed the link reads
// "NAME (deleted)": refused, and a file someone made under that name is left as it was. A file
// that keeps another name (a hard link) is refused too: the name its link gives is not the file.
TEST_F(Compose, RefusesADescriptorOfAFileWithNoName) {
  struct Case {
    const char* what;
    const char* link;  // the descriptor number follows
    std::string name;  // the file opened, its name then removed
    bool hard_link;    // a second name, kept
    bool decoy;        // a file named "NAME (deleted)" beside it
    std::string message;
  };
  const std::string long_name(255, 'n');  // "NAME (deleted)" is too long to be a name
  const std::string no_name = ": the file has no name (deleted)";
  const std::string elsewhere = ": the file is not found under the name its symbolic link gives";
  const Case cases[] = {
      {"deleted", "/dev/fd/", "del.img", false, false, no_name},
      {"deleted, decoy beside it", "/dev/fd/", "del.img", false, true, no_name},
      {"deleted, by /proc, decoy beside it", "/proc/self/fd/", "del.img", false, true, no_name},
      {"deleted, longest name", "/dev/fd/", long_name, false, false, no_name},
      {"hard link kept", "/dev/fd/", "a.img", true, false, elsewhere},
      {"hard link kept, decoy beside it", "/dev/fd/", "a.img", true, true, elsewhere},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    Program(16);
    const fs::path file = dir_ / c.name;
    const Descriptor d(file, O_RDWR | O_CREAT | O_EXCL);
    const int fd = d.fd;
    ASSERT_GE(fd, 0) << c.name;
    ASSERT_EQ(write(fd, "old", 3), 3);
    if (c.hard_link) fs::create_hard_link(file, dir_ / "kept.img");
    ASSERT_EQ(unlink(file.c_str()), 0);
    if (c.decoy) std::ofstream(dir_ / (c.name + " (deleted)")) << "someone else's file";
    const auto before = Snapshot(dir_);
    const std::string output = c.link + std::to_string(fd);
    const Outcome o = Run("--load 0x8000 --entry 0x8000 -o " + output + " program.bin");
    EXPECT_EQ(o.status, 1) << o.err;
    EXPECT_EQ(o.err, "lumbrek-compose: " + output + c.message + "\n");
    EXPECT_EQ(Snapshot(dir_), before);
    struct stat info {};
    ASSERT_EQ(fstat(fd, &info), 0);
    EXPECT_EQ(info.st_size, 3) << "the descriptor's file";
  }
}

// A descriptor of a file that has its name is a link like any other: the image replaces the file.
TEST_F(Compose, WritesThroughADescriptorOfANamedFile) {
  const fs::path file = dir_ / "named.img";
  std::ofstream(file) << "old";
  const Descriptor d(file, O_RDONLY);
  ASSERT_GE(d.fd, 0);
  const Outcome o = Run("--load 0 --entry 0 -o /dev/fd/" + std::to_string(d.fd) + " " + Program(1));
  ASSERT_EQ(o.status, 0) << o.err;
  EXPECT_EQ(fs::file_size(file), 82188u);
  EXPECT_EQ(Leftovers(), std::vector<std::string>{"named.img"});
}

// An output that is a descriptor open for appending (the shell's >>) asks for the image to be
// added to the file, which replacing it would not do: refused, the file left as it was, however
// the link reaches the descriptor. A descriptor that truncates (the shell's >) is written through.
TEST_F(Compose, RefusesADescriptorOpenForAppending) {
  struct Case {
    const char* what;
    int flags;             // of the descriptor the test opens on named.img; 0: none
    std::string output;    // %N: that descriptor's number; link.img: a link to /dev/fd/N
    std::string redirect;  // shell words that open named.img for the tool instead
    bool appending;
  };
  const int append = O_WRONLY | O_APPEND;
  const Case cases[] = {
      {"/dev/fd/N", append, "/dev/fd/%N", "", true},
      {"/proc/self/fd/N", append, "/proc/self/fd/%N", "", true},
      {"/proc/thread-self/fd/N", append, "/proc/thread-self/fd/%N", "", true},
      {"read and append", O_RDWR | O_APPEND, "/dev/fd/%N", "", true},
      {"a symbolic link to /dev/fd/N", append, "link.img", "", true},
      {"/dev/stdout, >>", 0, "/dev/stdout", ">>named.img", true},
      {"/dev/fd/3, 3>>", 0, "/dev/fd/3", "3>>named.img", true},
      {"/dev/fd/N, truncating", O_WRONLY | O_TRUNC, "/dev/fd/%N", "", false},
      {"/dev/stdout, >", 0, "/dev/stdout", ">named.img", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    Program(16);
    const fs::path file = dir_ / "named.img";
    std::ofstream(file) << "old";
    std::optional<Descriptor> d;
    std::string output = c.output;
    if (c.flags != 0) {
      d.emplace(file, c.flags);
      ASSERT_GE(d->fd, 0);
      const std::string fd = std::to_string(d->fd);
      if (auto at = output.find("%N"); at != std::string::npos) output.replace(at, 2, fd);
      if (output == "link.img") fs::create_symlink("/dev/fd/" + fd, dir_ / output);
    }
    const auto before = Snapshot(dir_);
    const Outcome o =
        Run("--load 0x8000 --entry 0x8000 -o " + output + " program.bin " + c.redirect);
    if (c.appending) {
      EXPECT_EQ(o.status, 1) << o.err;
      EXPECT_EQ(o.err,
                "lumbrek-compose: " + output +
                    ": open for appending; the file would be replaced whole, not added to\n");
      EXPECT_EQ(Snapshot(dir_), before);  // named.img still its 3 bytes
    } else {
      EXPECT_EQ(o.status, 0) << o.err;
      EXPECT_EQ(fs::file_size(file), 82188u);
      EXPECT_EQ(Leftovers(), std::vector<std::string>{"named.img"});
    }
  }
}

// The tag that lumbrek-embed looks for; followed by a colon it is the image marker.
std::string Tag() {
  std::string tag;
  if (FILE* out = popen(LUMBREK_EMBED " --tag", "r")) {
    for (int c; (c = std::fgetc(out)) != EOF && c != '\n';) tag += static_cast<char>(c);
    pclose(out);
  }
  return tag;
}

// An image that holds the image marker could never be embedded: such a program is refused before
// anything is written. The tag alone is only data.
TEST_F(Compose, RefusesAProgramThatHoldsTheImageMarker) {
  const std::string tag = Tag();
  ASSERT_EQ(tag.size(), 32u);
  struct Case {
    const char* what;
    std::string bytes;
    std::string message;  // empty: composed
  };
  const std::string refused = ": holds the image marker (" + tag + ":) at ";
  const std::string reason = "; an image that holds it cannot be embedded\n";
  const Case cases[] = {
      {"marker inside", std::string(16, '\x76') + tag + ":" + std::string(15, '\x76'),
       "lumbrek-compose: program.bin" + refused + "0x8010" + reason},
      {"marker at the very end", std::string(4, '\x76') + tag + ":",
       "lumbrek-compose: program.bin" + refused + "0x8004" + reason},
      {"tag without the colon, also at the end", tag + ";" + tag, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    std::ofstream(dir_ / "program.bin", std::ios::binary) << c.bytes;
    const Outcome o = Run("--load 0x8000 --entry 0x8000 -o out.img program.bin");
    if (c.message.empty()) {
      EXPECT_EQ(o.status, 0) << o.err;
      EXPECT_EQ(Leftovers(), std::vector<std::string>{"out.img"});
    } else {
      EXPECT_EQ(o.status, 1);
      EXPECT_EQ(o.err, c.message);
      EXPECT_EQ(Leftovers(), std::vector<std::string>{});
    }
  }
}

// Every name the file system takes works, the longest too: the temporary file beside the image
// gets a shortened name, and none is left.
TEST_F(Compose, WritesImagesWithTheLongestNames) {
  std::string cyrillic;
  while (cyrillic.size() < 254) cyrillic += "ж";
  const std::string names[] = {std::string(255, 'i'), cyrillic + "x"};  // 255 bytes each
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Clear();
    const std::string program = Program(16);
    for (const char* round : {"new", "replaced"}) {
      SCOPED_TRACE(round);
      const Outcome o = Run("--load 0 --entry 0 -o '" + name + "' program.bin");
      ASSERT_EQ(o.status, 0) << o.err;
      EXPECT_EQ(fs::file_size(dir_ / name), 82188u);
      EXPECT_EQ(Leftovers(), std::vector<std::string>{name});
    }
  }
}

// A stop signal or a failing write while the image is written leaves no temporary file and the
// old image (or none) in place. strace sends the signal as the tool enters its first write, which
// is the one into the temporary file: the trace shows that file.
TEST_F(Compose, InterruptedOrFailedWriteLeavesTheOldImageAndNoTemporaryFile) {
  struct Case {
    const char* what;
    bool existing;
    std::string prefix;
    int status;
  };
  const auto interrupt = [](const char* name) {
    return std::string(LUMBREK_STRACE) +
           " -f -qq -y -o trace.txt -e trace=write -e inject=write:signal=" + name + ":when=1";
  };
  const Case cases[] = {
      {"SIGTERM over an image", true, interrupt("TERM"), 128 + SIGTERM},
      {"SIGINT over an image", true, interrupt("INT"), 128 + SIGINT},
      {"SIGHUP over an image", true, interrupt("HUP"), 128 + SIGHUP},
      {"SIGTERM, no image yet", false, interrupt("TERM"), 128 + SIGTERM},
      {"file-size limit over an image", true, "ulimit -f 16;", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Clear();
    const std::string program = Program(16);
    if (c.existing) {
      std::ofstream(Image()) << "old";
      fs::permissions(Image(), fs::perms(0640));
    }
    const auto before = Snapshot(dir_);
    const Outcome o = Run("--load 0 --entry 0 -o out.img program.bin", c.prefix);
    EXPECT_EQ(o.status, c.status) << o.err;
    EXPECT_EQ(Snapshot(dir_), before);
    if (c.status == 1) {
      EXPECT_EQ(o.err, "lumbrek-compose: out.img: cannot write: File too large\n");
    } else {
      std::stringstream trace;
      trace << std::ifstream(dir_ / "trace.txt").rdbuf();
      EXPECT_NE(trace.str().find("/.out.img."), std::string::npos) << trace.str();
    }
  }
}

}  // namespace
