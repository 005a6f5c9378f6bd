// The tests' scratch space: a fresh directory under TMPDIR, named by its real path, that goes with
// all it holds when the test throws or has locked its owner out of parts of it, and that never
// changes what a link inside it points to.
#include "scratch_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "as_ordinary_user.h"

namespace {

namespace fs = std::filesystem;

// TMPDIR set for the object's life, then put back as it was.
class TmpdirSetTo {
 public:
  explicit TmpdirSetTo(const fs::path& dir) {
    if (const char* old = getenv("TMPDIR")) old_ = old;
    setenv("TMPDIR", dir.c_str(), 1);
  }
  ~TmpdirSetTo() {
    if (old_) {
      setenv("TMPDIR", old_->c_str(), 1);
    } else {
      unsetenv("TMPDIR");
    }
  }
  TmpdirSetTo(const TmpdirSetTo&) = delete;
  TmpdirSetTo& operator=(const TmpdirSetTo&) = delete;

 private:
  std::optional<std::string> old_;
};

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    names.push_back(e.path().filename());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Each test has a TMPDIR of its own, where all that the helper makes and leaves shows.
class ScratchDirTest : public ::testing::Test {
 protected:
  const ScratchDir home_{"lumbrek-scratch-test-"};
  const TmpdirSetTo tmpdir_{home_.path()};
};

TEST_F(ScratchDirTest, MadeEmptyUnderTmpdirAndRemovedWithAllItHolds) {
  const fs::path outside = home_.path() / "outside";
  fs::create_directory(outside);
  std::ofstream(outside / "kept") << "kept";
  fs::create_directory_symlink(home_.path(), home_.path() / "home link");
  // The key layout messages name the file by the working directory's real path, so the scratch
  // directory's path is the real one however TMPDIR spells it.
  struct Case {
    const char* name;
    fs::path tmpdir;
  };
  const Case cases[] = {
      {"real path", home_.path()},
      {"through a link", home_.path() / "home link"},
      {"relative", fs::relative(home_.path())},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TmpdirSetTo tmpdir(c.tmpdir);
    fs::path made;
    {
      const ScratchDir dir("made-");
      made = dir.path();
      EXPECT_EQ(made.parent_path(), home_.path());
      EXPECT_TRUE(made.filename().string().starts_with("made-")) << made;
      ASSERT_TRUE(fs::is_directory(made));
      EXPECT_TRUE(fs::is_empty(made));
      fs::create_directories(made / "a" / "b");
      std::ofstream(made / "a" / "b" / "file") << "x";
      fs::create_directory_symlink(outside, made / "a" / "directory link");
      fs::create_symlink(outside / "kept", made / "file link");
      fs::create_symlink("nowhere", made / "dangling link");
    }
    EXPECT_FALSE(fs::exists(fs::symlink_status(made))) << made;
    EXPECT_EQ(Names(home_.path()), (std::vector<std::string>{"home link", "outside"}));
    EXPECT_EQ(Names(outside), std::vector<std::string>{"kept"});
  }
}

TEST_F(ScratchDirTest, AThrowingTestLeavesNothingAndIsBackInItsWorkingDirectory) {
  const fs::path before = fs::current_path();
  fs::path made;
  try {
    const ScratchDir dir;
    made = dir.path();
    const WorkingDirectory inside(dir.path());
    EXPECT_EQ(fs::current_path(), made);
    std::ofstream("file") << "x";
    throw std::runtime_error("the test failed");
  } catch (const std::runtime_error&) {
  }
  EXPECT_EQ(fs::current_path(), before);
  EXPECT_TRUE(fs::is_empty(home_.path()));
}

// An ordinary user can empty a directory only while it may read, write and search it. The target
// of a link inside keeps its rights: the link is removed, never followed.
TEST_F(ScratchDirTest, AnOrdinaryUserRemovesDirectoriesItLockedItselfOutOf) {
  fs::permissions(home_.path(), fs::perms::all);  // the ordinary user makes its files here
  const fs::perms read_search = fs::perms::owner_read | fs::perms::owner_exec;
  struct Case {
    const char* name;
    fs::perms perms;
  };
  const Case cases[] = {
      {"no rights", fs::perms::none},
      {"read and search", read_search},
      {"read and write", fs::perms::owner_read | fs::perms::owner_write},
      {"write and search", fs::perms::owner_write | fs::perms::owner_exec},
  };
  ExpectAsOrdinaryUser([&]() -> std::string {
    std::string wrong;
    for (const Case& c : cases) {
      try {
        const fs::path target = home_.path() / (std::string("target, ") + c.name);
        fs::create_directory(target);
        std::ofstream(target / "kept") << "kept";
        fs::permissions(target, read_search);
        fs::path made;
        {
          const ScratchDir dir;
          made = dir.path();
          fs::create_directories(made / "a" / "b");
          std::ofstream(made / "a" / "b" / "file") << "x";
          fs::create_directory_symlink(target, made / "a" / "b" / "link");
          for (const fs::path& p : {made / "a" / "b", made / "a", made})
            fs::permissions(p, c.perms);
        }
        if (fs::exists(fs::symlink_status(made))) wrong += std::string(c.name) + ": left\n";
        if (fs::status(target).permissions() != read_search || !fs::exists(target / "kept")) {
          wrong += std::string(c.name) + ": the link's target changed\n";
        }
      } catch (const std::exception& e) {
        wrong += std::string(c.name) + ": " + e.what() + "\n";
      }
    }
    return wrong;
  });
}

}  // namespace
