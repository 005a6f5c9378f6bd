// The main window on the scripted window system: the tick and the cycle budget, the pause state
// machine with its caption blink, key presses and releases into the matrix, and the repaints.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "frontend_fixture.h"

namespace {

constexpr uint16_t kKeyA = 0x41;

// T-states that a run of NOPs charges for a budget: whole instructions while below it.
constexpr int32_t NopRun(int32_t budget) { return budget <= 0 ? 0 : (budget + 3) / 4 * 4; }

class TickTest : public WindowTest {
 protected:
  TickTest() {
    Activate();
    RunNops();
  }
};

TEST_F(TickTest, FirstTickRunsNothingThenEveryTickRunsTheBudget) {
  MainFormEmu->TimerMainTimer();
  EXPECT_EQ(TakeTStatesRun(), 0);
  EXPECT_EQ(CycleBudget, CyclesPerTick);
  EXPECT_EQ(backend.paint_count(), 1u);  // the full redraw the reset asked for
  EXPECT_EQ(TicksSinceRepaint, 1u);      // a paint inside the refresh counts its own tick
  MainFormEmu->TimerMainTimer();
  EXPECT_EQ(TakeTStatesRun(), NopRun(CyclesPerTick));
  EXPECT_EQ(CycleBudget, CyclesPerTick);
}

TEST_F(TickTest, KeyPressesRunAtOnceAndComeOffTheNextTick) {
  struct Case {
    int presses;
    int32_t next_tick;
  };
  for (const Case c : {Case{1, 70000 - 6850}, Case{10, 1500}, Case{11, 0}, Case{12, 0}}) {
    SCOPED_TRACE(c.presses);
    MainFormEmu->TimerMainTimer();
    TakeTStatesRun();
    for (int i = 0; i < c.presses; ++i) {
      uint16_t key = kKeyA;
      MainFormEmu->FormKeyDown(key);
      EXPECT_EQ(TakeTStatesRun(), NopRun(CyclesPerKeyPress));
      EXPECT_EQ(key, kKeyA);  // left for the window system's own handling
    }
    MainFormEmu->TimerMainTimer();
    EXPECT_EQ(TakeTStatesRun(), NopRun(c.next_tick));
    MainFormEmu->TimerMainTimer();  // no debt carried over
    EXPECT_EQ(TakeTStatesRun(), NopRun(CyclesPerTick));
  }
}

TEST_F(TickTest, KeyPressesBeforeTheFirstTickLeaveADebtItForgets) {
  for (int i = 0; i < 3; ++i) {
    uint16_t key = kKeyA;
    MainFormEmu->FormKeyDown(key);
  }
  EXPECT_EQ(TakeTStatesRun(), 3 * NopRun(CyclesPerKeyPress));
  EXPECT_EQ(CycleBudget, -3 * CyclesPerKeyPress);
  MainFormEmu->TimerMainTimer();
  EXPECT_EQ(TakeTStatesRun(), 0);
  EXPECT_EQ(CycleBudget, CyclesPerTick);
}

TEST_F(TickTest, AnUnchangingScreenIsPaintedEveryEleventhTick) {
  backend.RunFor(app, 20 * 40);
  ASSERT_EQ(backend.FireCount(MainFormEmu->TimerMain), 40u);
  std::vector<uint64_t> paint_times;
  for (const auto& f : backend.frames()) paint_times.push_back(f.time_ms);
  // The first tick paints its full redraw and counts itself; from the next paint on, every 11th.
  EXPECT_EQ(paint_times, (std::vector<uint64_t>{20, 220, 440, 660}));
}

TEST_F(TickTest, PausedTicksDoNothing) {
  MainFormEmu->TimerMainTimer();
  uint16_t del = kVkDelete;
  MainFormEmu->FormKeyDown(del);
  TicksSinceRepaint = 4;
  const size_t paints = backend.paint_count();
  const int32_t budget = CycleBudget;
  RedrawAllPending = 1;
  for (int i = 0; i < 20; ++i) MainFormEmu->TimerMainTimer();
  EXPECT_EQ(TakeTStatesRun(), 0);
  EXPECT_EQ(CycleBudget, budget);
  EXPECT_EQ(TicksSinceRepaint, 4u);
  EXPECT_EQ(RedrawAllPending, 1);
  EXPECT_EQ(backend.paint_count(), paints);
}

// ---- the pause state machine ----

enum class Mode { kRunning, kPaused, kResumedBlinkPending };
enum class Input { kDelete, kPause, kOtherKey, kBlink, kKeyUp };

struct Transition {
  Mode from;
  Input input;
  Mode to;
  bool runs;    // 6850 T-states run at once and come off the budget
  bool paints;  // the window is painted
};

const char* Name(Mode m) {
  switch (m) {
    case Mode::kRunning: return "Running";
    case Mode::kPaused: return "Paused";
    case Mode::kResumedBlinkPending: return "Resumed";
  }
  return "?";
}

const char* Name(Input i) {
  switch (i) {
    case Input::kDelete: return "Delete";
    case Input::kPause: return "Pause";
    case Input::kOtherKey: return "other key";
    case Input::kBlink: return "blink";
    case Input::kKeyUp: return "key-up";
  }
  return "?";
}

void PrintTo(const Transition& t, std::ostream* os) {
  *os << Name(t.from) << " --" << Name(t.input) << "--> " << Name(t.to);
}

class PauseTest : public WindowTest, public ::testing::WithParamInterface<Transition> {
 protected:
  PauseTest() {
    Activate();
    RunNops();
    MainFormEmu->TimerMainTimer();
    TakeTStatesRun();
  }

  void Key(uint16_t vk) { MainFormEmu->FormKeyDown(vk); }

  void Enter(Mode m) {
    if (m != Mode::kRunning) Key(kVkDelete);
    if (m == Mode::kResumedBlinkPending) Key(kVkPause);
    TakeTStatesRun();
  }

  Mode Current() const {
    if (Paused == 1) return Mode::kPaused;
    return MainFormEmu->TimerFlash.Enabled() ? Mode::kResumedBlinkPending : Mode::kRunning;
  }
};

TEST_P(PauseTest, Transition) {
  const Transition t = GetParam();
  Enter(t.from);
  ASSERT_EQ(Current(), t.from);

  // A held key: the digit 6, which only the built-in first table names, and an extra position
  // that no key presses.
  PressKey('6');
  SetMatrixKey(0xFF07, true);
  const uint8_t row6 = kbd_base[0];
  ASSERT_NE(row6, 0);
  const size_t paints = backend.paint_count();
  const int32_t budget = CycleBudget;
  const size_t flash_changes = backend.timer_changes().size();
  const bool flash_was_on = MainFormEmu->TimerFlash.Enabled();

  switch (t.input) {
    case Input::kDelete: Key(kVkDelete); break;
    case Input::kPause: Key(kVkPause); break;
    case Input::kOtherKey: Key(kKeyA); break;
    case Input::kBlink: MainFormEmu->TimerFlashTimer(); break;
    case Input::kKeyUp: {
      uint16_t six = '6';
      MainFormEmu->FormKeyUp(six);
      break;
    }
  }

  EXPECT_EQ(Current(), t.to);
  EXPECT_EQ(TakeTStatesRun(), t.runs ? NopRun(CyclesPerKeyPress) : 0);
  EXPECT_EQ(CycleBudget, t.runs ? budget - CyclesPerKeyPress : budget);
  EXPECT_EQ(backend.paint_count() > paints, t.paints);

  // A key-down that leaves the machine paused releases the matrix.
  const bool pause_started =
      t.to == Mode::kPaused && t.input != Input::kBlink && t.input != Input::kKeyUp;
  if (pause_started) {
    // The whole matrix is released.
    for (int r = 0; r < 8; ++r) EXPECT_EQ(kbd_base[r], 0) << "row " << r;
    for (int r = 0; r < 4; ++r) EXPECT_EQ(kbd_ext[r], 0) << "extra row " << r;
    // Switching on a timer that is on already keeps its period.
    if (flash_was_on) {
      EXPECT_EQ(backend.timer_changes().size(), flash_changes);
    }
  } else if (t.input == Input::kKeyUp) {
    EXPECT_EQ(kbd_base[0], 0);
  } else {
    EXPECT_EQ(kbd_base[0] & row6, row6);
  }
  if (t.input == Input::kOtherKey && !pause_started) {
    EXPECT_NE(KeyToMatrixCode(kKeyA), 0xFFFF);
    EXPECT_EQ(kbd_base[KeyToMatrixCode(kKeyA) >> 12] >> ((KeyToMatrixCode(kKeyA) >> 8) & 15) & 1,
              1);
  }
}

INSTANTIATE_TEST_SUITE_P(
    States, PauseTest,
    ::testing::Values(
        Transition{Mode::kRunning, Input::kDelete, Mode::kPaused, false, true},
        Transition{Mode::kRunning, Input::kPause, Mode::kPaused, false, true},
        Transition{Mode::kRunning, Input::kOtherKey, Mode::kRunning, true, false},
        Transition{Mode::kRunning, Input::kKeyUp, Mode::kRunning, false, false},
        Transition{Mode::kPaused, Input::kDelete, Mode::kResumedBlinkPending, true, false},
        Transition{Mode::kPaused, Input::kPause, Mode::kResumedBlinkPending, true, false},
        Transition{Mode::kPaused, Input::kOtherKey, Mode::kPaused, false, true},
        Transition{Mode::kPaused, Input::kBlink, Mode::kPaused, false, true},
        Transition{Mode::kPaused, Input::kKeyUp, Mode::kPaused, false, false},
        Transition{Mode::kResumedBlinkPending, Input::kBlink, Mode::kRunning, false, false},
        Transition{Mode::kResumedBlinkPending, Input::kDelete, Mode::kPaused, false, true},
        Transition{Mode::kResumedBlinkPending, Input::kOtherKey, Mode::kResumedBlinkPending, true,
                   false},
        Transition{Mode::kResumedBlinkPending, Input::kKeyUp, Mode::kResumedBlinkPending, false,
                   false}),
    [](const ::testing::TestParamInfo<Transition>& info) {
      std::string name = std::string(Name(info.param.from)) + "_" + Name(info.param.input);
      for (char& c : name)
        if (c == ' ' || c == '-') c = '_';
      return name;
    });

// The blink through the message loop: the pause caption first shows a second after the first
// pause, and the phase carries over into the next pause.
TEST_F(TickTest, CaptionBlinksAndCarriesItsPhaseIntoTheNextPause) {
  EXPECT_EQ(backend.caption(), kMainCaption);
  std::vector<std::string> seen;
  auto run_blink = [&] {
    backend.RunFor(app, 500);
    seen.push_back(backend.caption());
  };

  backend.KeyDown(kVkDelete);
  for (int i = 0; i < 3; ++i) run_blink();
  EXPECT_EQ(seen, (std::vector<std::string>{kMainCaption, kPauseCaption, kMainCaption}));
  EXPECT_EQ(FlashPhase, 1);

  seen.clear();
  backend.KeyDown(kVkDelete);
  run_blink();  // resumed: the caption settles and the blink stops
  EXPECT_FALSE(MainFormEmu->TimerFlash.Enabled());
  backend.KeyDown(kVkPause);
  run_blink();
  run_blink();
  EXPECT_EQ(seen, (std::vector<std::string>{kMainCaption, kPauseCaption, kMainCaption}));
}

TEST_F(TickTest, AfterResumeThePauseCaptionLastsUntilTheNextBlink) {
  backend.KeyDown(kVkDelete);
  backend.RunFor(app, 1000);
  ASSERT_EQ(backend.caption(), kPauseCaption);
  backend.KeyDown(kVkDelete);
  backend.RunFor(app, 499);
  EXPECT_EQ(backend.caption(), kPauseCaption);
  backend.RunFor(app, 1);
  EXPECT_EQ(backend.caption(), kMainCaption);
  EXPECT_FALSE(MainFormEmu->TimerFlash.Enabled());
}

// ---- releases clear what the presses set ----

struct KeyStep {
  enum Op { kDown, kRepeat, kUp, kSelect } op;
  uint16_t value;  // the virtual-key code, or for kSelect the byte the program stores at 0xBE1D
};

struct ReleaseCase {
  const char* name;
  std::vector<KeyStep> steps;
  uint8_t held_row6;  // kbd_base row 6 afterwards; every other row of the matrix is empty
};

void PrintTo(const ReleaseCase& c, std::ostream* os) { *os << c.name; }

class ReleaseTest : public TickTest, public ::testing::WithParamInterface<ReleaseCase> {};

constexpr uint16_t kCtrl = 0x11;  // first table 0x61FF (row 6 bit 1), second 0x35FF (row 3 bit 5)
constexpr uint8_t kTable1 = 0x00, kTable2 = 0x80;

// Each step goes through the message loop as the window system delivers it; the selector
// changes between events, as the emulated program would change it.
TEST_P(ReleaseTest, MatrixHoldsOnlyKeysStillDown) {
  for (const KeyStep& step : GetParam().steps) {
    switch (step.op) {
      case KeyStep::kDown: backend.KeyDown(step.value); break;
      case KeyStep::kRepeat: backend.KeyDown(step.value, true); break;
      case KeyStep::kUp: backend.KeyUp(step.value); break;
      case KeyStep::kSelect: SetMem48669(step.value); continue;
    }
    backend.RunFor(app, 0);
  }
  for (int r = 0; r < 8; ++r)
    EXPECT_EQ(kbd_base[r], r == 6 ? GetParam().held_row6 : 0) << "row " << r;
  for (int r = 0; r < 4; ++r) EXPECT_EQ(kbd_ext[r], 0) << "extra row " << r;
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ReleaseTest,
    ::testing::Values(
        ReleaseCase{"SwitchToSecondTableWhileHeld",
                    {{KeyStep::kDown, kCtrl}, {KeyStep::kSelect, kTable2}, {KeyStep::kUp, kCtrl}},
                    0},
        ReleaseCase{"SwitchToFirstTableWhileHeld",
                    {{KeyStep::kSelect, kTable2},
                     {KeyStep::kDown, kCtrl},
                     {KeyStep::kSelect, kTable1},
                     {KeyStep::kUp, kCtrl}},
                    0},
        // The digit 6 names nothing in the second table.
        ReleaseCase{"ReleasedWhereTheTableNamesNothing",
                    {{KeyStep::kDown, '6'}, {KeyStep::kSelect, kTable2}, {KeyStep::kUp, '6'}},
                    0},
        ReleaseCase{"PauseBetweenPressAndRelease",
                    {{KeyStep::kSelect, kTable2},
                     {KeyStep::kDown, kCtrl},
                     {KeyStep::kSelect, kTable1},
                     {KeyStep::kDown, kVkDelete},
                     {KeyStep::kDown, kVkDelete},
                     {KeyStep::kUp, kCtrl}},
                    0},
        ReleaseCase{"SwitchDuringThePause",
                    {{KeyStep::kDown, kCtrl},
                     {KeyStep::kDown, kVkPause},
                     {KeyStep::kSelect, kTable2},
                     {KeyStep::kDown, kVkPause},
                     {KeyStep::kUp, kCtrl}},
                    0},
        ReleaseCase{"RepeatsUnderBothTablesOneRelease",
                    {{KeyStep::kDown, kCtrl},
                     {KeyStep::kSelect, kTable2},
                     {KeyStep::kRepeat, kCtrl},
                     {KeyStep::kRepeat, kCtrl},
                     {KeyStep::kUp, kCtrl}},
                    0},
        // A (0x64FF, row 6 bit 4) stays down: a release clears only its own key's positions.
        ReleaseCase{"OtherKeyStaysHeld",
                    {{KeyStep::kDown, 'A'},
                     {KeyStep::kDown, kCtrl},
                     {KeyStep::kSelect, kTable2},
                     {KeyStep::kUp, kCtrl}},
                    0x10},
        // A pause releases A too, and the key-up after it finds nothing left to clear.
        ReleaseCase{"PauseReleasesKeysStillDown",
                    {{KeyStep::kDown, 'A'},
                     {KeyStep::kDown, kCtrl},
                     {KeyStep::kDown, kVkDelete},
                     {KeyStep::kDown, kVkDelete},
                     {KeyStep::kUp, kCtrl}},
                    0}),
    [](const ::testing::TestParamInfo<ReleaseCase>& info) { return info.param.name; });

// A pause releases every position of the matrix, also those that no key of either table names.
TEST_F(TickTest, PauseReleasesTheWholeMatrix) {
  for (int r = 0; r < 8; ++r) kbd_base[r] = 0xFF;
  for (int r = 0; r < 4; ++r) kbd_ext[r] = 0xFF;
  SetMem48669(kTable2);
  uint16_t del = kVkDelete;
  MainFormEmu->FormKeyDown(del);
  for (int r = 0; r < 8; ++r) EXPECT_EQ(kbd_base[r], 0) << "row " << r;
  for (int r = 0; r < 4; ++r) EXPECT_EQ(kbd_ext[r], 0) << "extra row " << r;
}

// With a layout that maps Delete, the key-down ending a pause presses it; the one starting a
// pause never does.
TEST_F(TickTest, AMappedPauseKeyIsPressedOnlyWhenItResumes) {
  const uint16_t saved = KeyTable1[kVkDelete];
  KeyTable1[kVkDelete] = 0x33FF;
  uint16_t del = kVkDelete;
  MainFormEmu->FormKeyDown(del);
  EXPECT_EQ(kbd_base[3] & 0x08, 0);
  MainFormEmu->FormKeyDown(del);
  EXPECT_EQ(kbd_base[3] & 0x08, 0x08);
  MainFormEmu->FormKeyUp(del);
  EXPECT_EQ(kbd_base[3] & 0x08, 0);
  KeyTable1[kVkDelete] = saved;
}

TEST_F(TickTest, HeldDeleteTogglesAtEveryRepeat) {
  std::vector<uint8_t> paused;
  for (int i = 0; i < 4; ++i) {
    backend.KeyDown(kVkDelete, i > 0);
    backend.RunFor(app, 0);
    paused.push_back(Paused);
  }
  EXPECT_EQ(paused, (std::vector<uint8_t>{1, 0, 1, 0}));
}

TEST_F(TickTest, ClicksAndLaterActivationsRepaintOrNothing) {
  const size_t paints = backend.paint_count();
  TicksSinceRepaint = 5;
  backend.Click();
  backend.RunFor(app, 0);
  EXPECT_EQ(backend.paint_count(), paints + 1);
  EXPECT_EQ(TicksSinceRepaint, 0u);

  TBitmap* bitmap = ScreenBitmap;
  backend.Activate();
  backend.RunFor(app, 0);
  EXPECT_EQ(ScreenBitmap, bitmap);  // the first activation's work is done once
  EXPECT_EQ(backend.paint_count(), paints + 1);
}

// ---- before the first activation ----

TEST_F(WindowTest, BeforeActivationTheWindowIsUnpaintedUncaptionedAndIdle) {
  EXPECT_EQ(backend.window_request().width, 512);
  EXPECT_EQ(backend.window_request().height, 512);
  EXPECT_EQ(backend.window_request().top, 10);
  EXPECT_EQ(backend.window_request().caption, "");
  EXPECT_EQ(backend.window_request().icon.pixels.size(), 256u);
  EXPECT_EQ(FirstActivation, 1);

  backend.Resize(300, 200);
  backend.RunFor(app, 200);
  EXPECT_EQ(backend.paint_count(), 0u);
  EXPECT_EQ(TicksSinceRepaint, 0u);
  EXPECT_EQ(backend.caption(), "");
  EXPECT_EQ(backend.FireCount(MainFormEmu->TimerMain), 0u);
  EXPECT_EQ(ScreenBitmap, nullptr);

  backend.Activate();
  backend.RunFor(app, 0);
  EXPECT_EQ(backend.caption(), kMainCaption);
  EXPECT_TRUE(MainFormEmu->TimerMain.Enabled());
  EXPECT_EQ(MainFormEmu->TimerMain.Interval(), 20u);
  EXPECT_EQ(MainFormEmu->TimerFlash.Interval(), 500u);
  EXPECT_EQ(backend.paint_count(), 0u);  // the first tick paints
  backend.RunFor(app, 20);
  EXPECT_EQ(backend.paint_count(), 1u);
  EXPECT_EQ(backend.screen().width, 300);
}

}  // namespace
