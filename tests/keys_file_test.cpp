// Tests of the key layout file "Kestrova.key": real files in a scratch working directory, the
// replacement of both tables, and the start-up errors with their messages.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "as_ordinary_user.h"
#include "built_in_key_tables.h"
#include "key_layout.h"
#include "scratch_dir.h"

namespace {

namespace fs = std::filesystem;

using Bytes = std::vector<uint8_t>;
using Tables = std::vector<uint16_t>;  // KeyTable1 then KeyTable2

Tables CurrentTables() {
  Tables t(KeyTable1, KeyTable1 + 256);
  t.insert(t.end(), KeyTable2, KeyTable2 + 256);
  return t;
}

// Distinct bytes, so that a code read from the wrong offset or in the wrong byte order shows.
Bytes Pattern(size_t size) {
  Bytes b(size);
  for (size_t i = 0; i < size; ++i) b[i] = static_cast<uint8_t>(i * 7 + 3 + (i >> 8));
  return b;
}

Tables TablesOf(const Bytes& file) {
  Tables t(512);
  for (int i = 0; i < 512; ++i) t[i] = static_cast<uint16_t>(file[2 * i] | file[2 * i + 1] << 8);
  return t;
}

void WriteFile(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// Runs each test in a fresh scratch directory as the working directory and restores the old one.
class KeyLayoutFileTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    InitBuiltInKeyTables();
    built_in_ = new Tables(CurrentTables());
  }
  static void TearDownTestSuite() {
    delete built_in_;
    built_in_ = nullptr;
  }
  void SetUp() override {
    std::fill(KeyTable1, KeyTable1 + 256, 0x1234);  // stale contents that must not survive
    std::fill(KeyTable2, KeyTable2 + 256, 0x1234);
  }

  fs::path FilePath() const { return dir_ / kKeyLayoutFileName; }

  // Runs InitKeyTables and returns its error message, empty when it returned normally.
  std::string InitAndCatch() {
    try {
      InitKeyTables();
    } catch (const KeyLayoutFileError& e) {
      return e.what();
    }
    return "";
  }

  static Tables* built_in_;
  const ScratchDir scratch_{"lumbrek-keyfile-"};
  const WorkingDirectory inside_{scratch_.path()};
  const fs::path dir_ = scratch_.path();
};

Tables* KeyLayoutFileTest::built_in_ = nullptr;

TEST_F(KeyLayoutFileTest, BuiltInTablesWhenNoUsableFileIsThere) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
  };
  const Case cases[] = {
      {"absent", [](const fs::path&) {}},
      {"directory", [](const fs::path& p) { fs::create_directory(p); }},
      {"dangling link", [](const fs::path& p) { fs::create_symlink("nowhere", p); }},
      {"link to a directory",
       [](const fs::path& p) {
         fs::create_directory("dir");
         fs::create_symlink("dir", p);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(FilePath());
    fs::remove_all("dir");
    c.make(FilePath());
    EXPECT_EQ(InitAndCatch(), "");
    EXPECT_EQ(CurrentTables(), *built_in_);
  }
}

// Each case makes the file and returns the bytes it holds.
TEST_F(KeyLayoutFileTest, FullLengthFileReplacesBothTables) {
  const auto plain = [](Bytes bytes) {
    return [bytes](const fs::path& p) {
      WriteFile(p, bytes);
      return bytes;
    };
  };
  Bytes a_only(1024, 0xFF);
  a_only[0x82] = 0xFF;
  a_only[0x83] = 0x64;
  struct Case {
    const char* name;
    std::function<Bytes(const fs::path&)> make;
  };
  const Case cases[] = {
      {"1,024 bytes", plain(Pattern(1024))},
      {"1,500 bytes", plain(Pattern(1500))},
      {"all FF", plain(Bytes(1024, 0xFF))},
      {"only A mapped", plain(a_only)},
      {"read-only",
       [](const fs::path& p) {
         WriteFile(p, Pattern(1024));
         fs::permissions(p, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
         return Pattern(1024);
       }},
      // A running program may be read but not opened for writing, by root neither.
      {"running program",
       [](const fs::path& p) {
         fs::create_symlink("/proc/self/exe", p);
         std::ifstream in("/proc/self/exe", std::ios::binary);
         Bytes bytes(1024);
         in.read(reinterpret_cast<char*>(bytes.data()), 1024);
         return bytes;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(FilePath());
    const Bytes bytes = c.make(FilePath());
    EXPECT_EQ(InitAndCatch(), "");
    EXPECT_EQ(CurrentTables(), TablesOf(bytes));
  }
  // Spot checks of the expected values themselves.
  EXPECT_EQ(TablesOf(a_only)[0x41], 0x64FF);
  EXPECT_EQ(TablesOf(a_only)[256 + 0x41], 0xFFFF);
  EXPECT_EQ(TablesOf(Pattern(1024))[1], 0x1811);    // bytes 2 and 3: 0x11, 0x18
  EXPECT_EQ(TablesOf(Pattern(1024))[256], 0x0C05);  // bytes 512 and 513: 0x05, 0x0C
}

TEST_F(KeyLayoutFileTest, ShortFileEndsStartUpNamingLengthAndFile) {
  for (size_t size : {0, 1, 512, 1023}) {
    SCOPED_TRACE(size);
    WriteFile(FilePath(), Pattern(size));
    const std::string message = InitAndCatch();
    EXPECT_NE(message.find("\"Kestrova.key\""), std::string::npos) << message;
    EXPECT_NE(message.find(FilePath().string()), std::string::npos) << message;
    EXPECT_NE(message.find("holds " + std::to_string(size) + " bytes"), std::string::npos)
        << message;
    EXPECT_NE(message.find("1024 bytes are needed"), std::string::npos) << message;
    // No part of the file is put in force.
    EXPECT_EQ(CurrentTables(), *built_in_);
  }
}

// Each cause the system reports is named in the message with its system text. A link loop and
// /proc/self/mem (whose first page is never mapped) fail for every user, root included.
TEST_F(KeyLayoutFileTest, UnreadableFileEndsStartUpNamingTheCause) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    std::string cause;
  };
  const Case cases[] = {
      {"link loop", [](const fs::path& p) { fs::create_symlink(p.filename(), p); },
       std::string("cannot open it: ") + std::strerror(ELOOP)},
      {"read fails", [](const fs::path& p) { fs::create_symlink("/proc/self/mem", p); },
       std::string("read error: ") + std::strerror(EIO)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove(FilePath());
    c.make(FilePath());
    const std::string message = InitAndCatch();
    EXPECT_NE(message.find("\"Kestrova.key\""), std::string::npos) << message;
    EXPECT_NE(message.find(FilePath().string()), std::string::npos) << message;
    EXPECT_NE(message.find(c.cause), std::string::npos) << message;
    EXPECT_EQ(CurrentTables(), *built_in_);
  }
}

// What `run` writes to standard error (gtest's own capture is taken inside a death test).
std::string StandardErrorOf(const std::function<void()>& run) {
  std::fflush(stderr);
  FILE* file = std::tmpfile();
  const int saved = dup(2);
  if (file == nullptr || saved < 0 || dup2(fileno(file), 2) < 0) return "(cannot capture)";
  run();
  std::fflush(stderr);
  dup2(saved, 2);
  close(saved);
  std::string text;
  std::rewind(file);
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  std::fclose(file);
  return text;
}

// Who runs the check may search a directory (root's: others may too), or may not.
void LetSearch(const fs::path& dir, bool searchable) {
  const bool root = geteuid() == 0;
  fs::perms perms = root ? fs::perms::owner_all : fs::perms::owner_read | fs::perms::owner_write;
  if (searchable) perms |= root ? fs::perms::others_exec : fs::perms::owner_exec;
  fs::permissions(dir, perms);
}

TEST_F(KeyLayoutFileTest, FileWithoutReadPermissionEndsStartUp) {
  WriteFile(FilePath(), Pattern(1024));
  fs::permissions(FilePath(), fs::perms::none);
  LetSearch(dir_, true);
  const std::string expected_cause = std::string("cannot open it: ") + std::strerror(EACCES);
  ExpectAsOrdinaryUser([&]() -> std::string {
    const std::string message = InitAndCatch();
    if (message.find(FilePath().string()) != std::string::npos &&
        message.find(expected_cause) != std::string::npos) {
      return "";
    }
    return "message: " + message;
  });
}

// Where the working directory cannot be searched, no file can be looked for: the built-in tables
// stay in force, with a warning. A link into such a directory is a file that cannot be opened.
TEST_F(KeyLayoutFileTest, WorkingDirectoryThatCannotBeSearchedHoldsNoFile) {
  const std::string warning = "Key layout file \"Kestrova.key\" (" + FilePath().string() +
                              "): not looked for: the working directory cannot be searched (" +
                              std::strerror(EACCES) + "); using the built-in key layout tables\n";
  const std::string denied = std::string("cannot open it: ") + std::strerror(EACCES);
  const fs::path closed = dir_ / "closed";
  fs::create_directory(closed);
  WriteFile(closed / "keys", Pattern(1024));
  struct Case {
    const char* name;
    std::function<void()> make;
    fs::path unsearchable;
    std::string said, error;
  };
  const Case cases[] = {
      {"no file", [] {}, dir_, warning, ""},
      {"a full-length file", [&] { WriteFile(FilePath(), Pattern(1024)); }, dir_, warning, ""},
      {"a link into a directory that cannot be searched",
       [&] { fs::create_symlink(closed / "keys", FilePath()); }, closed, "", denied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LetSearch(dir_, true);
    LetSearch(closed, true);
    fs::remove(FilePath());
    c.make();
    LetSearch(c.unsearchable, false);
    ExpectAsOrdinaryUser([&]() -> std::string {
      std::string error;
      const std::string said = StandardErrorOf([&] { error = InitAndCatch(); });
      std::string wrong;
      if (c.error.empty() ? !error.empty() : error.find(c.error) == std::string::npos) {
        wrong += "error: " + error + "\n";
      }
      if (said != c.said) wrong += "standard error: " + said + "\n";
      if (CurrentTables() != *built_in_) wrong += "the tables are not the built-in ones\n";
      return wrong;
    });
  }
}

TEST_F(KeyLayoutFileTest, ErrorIsARuntimeError) {
  WriteFile(FilePath(), Bytes(10));
  EXPECT_THROW(InitKeyTables(), std::runtime_error);
}

}  // namespace
