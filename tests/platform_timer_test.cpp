// Timers of the class library: deadlines kept by the message loop, driven by the scripted
// back end's virtual clock.
#include <gtest/gtest.h>

#include <stdexcept>
#include <utility>
#include <vector>

#include "forms.h"
#include "scripted_backend.h"

namespace {

// Fixture with two timers, a every 20 ms and b every 50 ms, both off until a test enables them;
// each handler logs the virtual time and the timer's letter, so a test checks the whole firing
// order in one comparison.
class TimerTest : public ::testing::Test {
 protected:
  TimerTest() {
    app.CreateForm(form);
    a.SetInterval(20);
    b.SetInterval(50);
    a.OnTimer = [this] { fired.push_back({backend.now_ms(), 'a'}); };
    b.OnTimer = [this] { fired.push_back({backend.now_ms(), 'b'}); };
  }
  using Fires = std::vector<std::pair<uint64_t, char>>;

  ScriptedBackend backend;
  // The backend is declared before the application that takes it, so it is constructed first.
  TApplication app{backend};
  TForm* form = nullptr;
  // Declared a before b, so a is the one created first when both fall due together.
  TTimer a, b;
  Fires fired;
};

TEST_F(TimerTest, FiresEveryPeriodFromWhenItWasSwitchedOn) {
  backend.RunFor(app, 5);
  a.SetEnabled(true);
  backend.RunFor(app, 60);
  // Switched on at 5 with period 20: due at 25, 45 and 65, and the 60 ms run ends at 65.
  EXPECT_EQ(fired, (Fires{{25, 'a'}, {45, 'a'}, {65, 'a'}}));
  EXPECT_EQ(backend.now_ms(), 65u);
}

TEST_F(TimerTest, SwitchingOnAgainStartsAFreshPeriod) {
  a.SetEnabled(true);
  backend.RunFor(app, 30);  // fired at 20, next due 40
  a.SetEnabled(false);
  backend.RunFor(app, 5);
  a.SetEnabled(true);  // at 35
  backend.RunFor(app, 40);
  // Disabled at 30, so the deadline at 40 is dropped; re-enabled at 35, it is due at 55 and 75.
  EXPECT_EQ(fired, (Fires{{20, 'a'}, {55, 'a'}, {75, 'a'}}));
}

TEST_F(TimerTest, SettingTheValueItHasChangesNothing) {
  backend.ClearRecord();
  a.SetEnabled(true);
  backend.RunFor(app, 10);
  a.SetEnabled(true);
  a.SetInterval(20);
  backend.RunFor(app, 30);
  EXPECT_EQ(fired, (Fires{{20, 'a'}, {40, 'a'}}));
  // The record is cleared first, so the fixture's setup is not counted; the repeated switch-on and
  // the unchanged interval reach the backend not at all.
  ASSERT_EQ(backend.timer_changes().size(), 1u);  // only the first switch-on
  EXPECT_EQ(backend.timer_changes()[0].timer, &a);
  EXPECT_TRUE(backend.timer_changes()[0].enabled);
}

TEST_F(TimerTest, ChangingTheIntervalOfARunningTimerStartsAFreshPeriod) {
  a.SetEnabled(true);
  backend.RunFor(app, 10);
  a.SetInterval(15);
  backend.RunFor(app, 30);
  // Changed at 10 to 15 ms: due at 25 and 40, not at the old 20.
  EXPECT_EQ(fired, (Fires{{25, 'a'}, {40, 'a'}}));
}

TEST_F(TimerTest, IntervalZeroNeverFires) {
  a.SetInterval(0);
  a.SetEnabled(true);
  backend.RunFor(app, 1000);
  EXPECT_TRUE(fired.empty());
  EXPECT_EQ(backend.now_ms(), 1000u);
}

TEST_F(TimerTest, ALateTimerFiresOnceAndStartsAFreshPeriod) {
  a.SetEnabled(true);
  backend.RunFor(app, 20);
  backend.Stall(107);  // the program was held up: five periods missed
  // At 127 the deadlines 40 to 120 are all past, yet it fires once and is next due at 147.
  backend.RunFor(app, 0);
  backend.RunFor(app, 20);
  EXPECT_EQ(fired, (Fires{{20, 'a'}, {127, 'a'}, {147, 'a'}}));
}

TEST_F(TimerTest, TwoTimersInterleaveInDeadlineOrder) {
  b.SetEnabled(true);
  a.SetEnabled(true);
  backend.RunFor(app, 100);
  // At 100 both are due: the one created first fires first.
  EXPECT_EQ(fired,
            (Fires{{20, 'a'}, {40, 'a'}, {50, 'b'}, {60, 'a'}, {80, 'a'}, {100, 'a'}, {100, 'b'}}));
}

TEST_F(TimerTest, LateTimersFireInDeadlineOrderNotCreationOrder) {
  a.SetInterval(30);
  b.SetInterval(10);
  a.SetEnabled(true);
  b.SetEnabled(true);
  backend.Stall(100);
  backend.RunFor(app, 0);
  // a is due at 30 and b at 10, so after the stall b fires first even though a was enabled first.
  EXPECT_EQ(fired, (Fires{{100, 'b'}, {100, 'a'}}));
}

TEST_F(TimerTest, AHandlerThatStopsAnotherDueTimerKeepsItFromFiring) {
  a.SetInterval(50);
  a.OnTimer = [this] {
    fired.push_back({backend.now_ms(), 'a'});
    b.SetEnabled(false);
  };
  a.SetEnabled(true);
  b.SetEnabled(true);
  backend.RunFor(app, 120);
  // At 50 both are due; a, created first, fires and disables b, so b never fires.
  EXPECT_EQ(fired, (Fires{{50, 'a'}, {100, 'a'}}));
}

TEST_F(TimerTest, AHandlerMayDestroyItsOwnTimer) {
  auto* t = new TTimer;
  t->SetInterval(10);
  int count = 0;
  t->OnTimer = [&] {
    ++count;
    delete t;
  };
  t->SetEnabled(true);
  a.SetEnabled(true);
  backend.RunFor(app, 40);
  EXPECT_EQ(count, 1);
  // t fires at 10 and deletes itself; a fires at 20 and 40.
  EXPECT_EQ(fired.size(), 2u);
}

TEST_F(TimerTest, AnExceptionInOnTimerIsShownAndTheTimerGoesOn) {
  app.SetTitle("Title");
  a.OnTimer = [this] {
    fired.push_back({backend.now_ms(), 'a'});
    throw std::runtime_error("tick failed");
  };
  a.SetEnabled(true);
  b.SetEnabled(true);
  backend.RunFor(app, 50);
  EXPECT_EQ(fired, (Fires{{20, 'a'}, {40, 'a'}, {50, 'b'}}));
  ASSERT_EQ(backend.error_boxes().size(), 2u);
  EXPECT_EQ(backend.error_boxes()[0].caption, "Title");
  EXPECT_EQ(backend.error_boxes()[0].text, "tick failed");
  EXPECT_EQ(backend.FireCount(a), 2u);
  EXPECT_EQ(backend.FireCount(b), 1u);
}

TEST_F(TimerTest, TimersStopWithTheMessageLoop) {
  a.SetEnabled(true);
  backend.RunFor(app, 20);
  backend.Close();
  // After Close the loop runs no timers, so only the firing at 20 is logged.
  backend.RunFor(app, 100);
  EXPECT_EQ(fired.size(), 1u);
  EXPECT_TRUE(app.Terminated());
}

}  // namespace
