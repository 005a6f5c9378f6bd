// Program start-up on the scripted window system: the order of its steps, a rejected key layout
// file ending it before the machine or any window, and exceptions in events.
#include <gtest/gtest.h>

#include <array>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "built_in_key_tables.h"
#include "frontend_fixture.h"
#include "startup.h"

namespace {

namespace fs = std::filesystem;

// Runs each test in a fresh empty working directory, where the key layout file is looked for.
class StartupTest : public ::testing::Test {
 protected:
  StartupTest() {
    ResetFrontendAndMachine();
    log().clear();
  }
  ~StartupTest() override {
    ResetFrontendAndMachine();
    InitBuiltInKeyTables();  // the built-in tables again for the tests that follow
  }

  static std::vector<std::string>& log() {
    static std::vector<std::string> entries;
    return entries;
  }
  static ScriptedBackend*& watched() {
    static ScriptedBackend* backend = nullptr;
    return backend;
  }
  // What each step saw of the program's set-up when it ran.
  static std::string Seen() {
    const ScriptedBackend& b = *watched();
    return std::string(Application ? "app" : "-") +
           (b.application_title().empty() ? "" : "+title") + (b.window_created() ? "+window" : "");
  }

  // The real steps, each logging itself.
  static StartupSteps LoggingSteps() {
    return {
        [] {
          log().push_back("colors " + Seen());
          BuildColorTable();
        },
        [] {
          log().push_back("keys " + Seen());
          InitKeyTables();
        },
        [] {
          log().push_back("machine " + Seen());
          InitMachine();
        },
        [](uint32_t lcid) {
          log().push_back("locale " + std::to_string(lcid) + " " + Seen());
          SetThreadLocale(lcid);
        },
    };
  }

  const ScratchDir dir_{"lumbrek-startup-"};
  const WorkingDirectory inside_{dir_.path()};
};

TEST_F(StartupTest, RunsItsStepsInOrderThenTheWindowUntilItCloses) {
  ScriptedBackend backend;
  watched() = &backend;
  backend.Activate();
  backend.Close();
  const int status = RunProgram(backend, LoggingSteps());

  EXPECT_EQ(status, 0);
  EXPECT_EQ(log(),
            (std::vector<std::string>{"colors app", "keys app", "machine app", "locale 1049 app"}));
  EXPECT_EQ(ThreadLocale(), kRussianLocale);
  EXPECT_EQ(backend.application_title(), "ПК RAVAD");
  EXPECT_EQ(backend.title_at_window_creation(), "ПК RAVAD");
  EXPECT_EQ(backend.application_icon().pixels.size(), 256u);
  EXPECT_EQ(backend.application_icon().pixels, backend.window_icon().pixels);
  EXPECT_EQ(backend.window_request().caption, "");
  EXPECT_TRUE(backend.window_shown());
  EXPECT_TRUE(backend.window_destroyed());
  EXPECT_EQ(backend.caption(), kMainCaption);
  EXPECT_TRUE(backend.error_boxes().empty());
  EXPECT_EQ(RedrawAllPending, 1);  // the machine was loaded and reset; no tick has run yet
}

TEST_F(StartupTest, WithoutAKeyLayoutFileTheBuiltInTablesServe) {
  InitKeyTables();
  const std::vector<uint16_t> built_in(KeyTable1, KeyTable1 + 256);
  KeyTable1[0x41] = 0x1234;
  fs::create_directory(kKeyLayoutFileName);  // a directory of that name counts as no file

  ScriptedBackend backend;
  watched() = &backend;
  backend.Close();
  EXPECT_EQ(RunProgram(backend, LoggingSteps()), 0);
  EXPECT_TRUE(backend.window_created());
  EXPECT_EQ(std::vector<uint16_t>(KeyTable1, KeyTable1 + 256), built_in);
}

TEST_F(StartupTest, ARejectedKeyLayoutFileEndsStartUpBeforeTheMachineAndTheWindow) {
  struct Case {
    const char* name;
    size_t size;
  };
  for (const Case c : {Case{"empty", 0}, Case{"one byte short", 1023}}) {
    SCOPED_TRACE(c.name);
    log().clear();
    std::ofstream(kKeyLayoutFileName, std::ios::binary) << std::string(c.size, '\xFF');

    ScriptedBackend backend;
    watched() = &backend;
    backend.Activate();
    const int status = RunProgram(backend, LoggingSteps());

    EXPECT_NE(status, 0);
    EXPECT_EQ(log(), (std::vector<std::string>{"colors app", "keys app"}));
    EXPECT_FALSE(backend.window_created());
    EXPECT_EQ(backend.application_title(), "");
    ASSERT_EQ(backend.error_boxes().size(), 1u);
    EXPECT_NE(backend.error_boxes()[0].text.find(kKeyLayoutFileName), std::string::npos)
        << backend.error_boxes()[0].text;
  }
}

// A scripted window system that lets a test slip a failing handler into the window once it
// exists, as the message loop shows it.
class FailingClickBackend : public ScriptedBackend {
 public:
  void ShowMainWindow() override {
    ScriptedBackend::ShowMainWindow();
    MainFormEmu->OnClick = [] { throw std::runtime_error("click failed"); };
  }
};

TEST_F(StartupTest, AnExceptionInAnEventIsBoxedUnderTheTitleAndTheProgramGoesOn) {
  FailingClickBackend backend;
  watched() = &backend;
  backend.Click();
  backend.Activate();
  backend.Close();
  EXPECT_EQ(RunProgram(backend, LoggingSteps()), 0);
  ASSERT_EQ(backend.error_boxes().size(), 1u);
  EXPECT_EQ(backend.error_boxes()[0].caption, "ПК RAVAD");
  EXPECT_EQ(backend.error_boxes()[0].text, "click failed");
  EXPECT_EQ(backend.caption(), kMainCaption);  // the activation after it still ran
}

}  // namespace
