// The main window: the emulation tick every 20 ms with the cycle budget, key presses and releases
// into the keyboard matrix, the pause on Delete or Pause with the blinking caption, repaints.
#pragma once

#include <cstdint>

#include "forms.h"

inline constexpr int32_t CyclesPerTick = 70000;     // T-states added to the budget by a tick
inline constexpr int32_t CyclesPerKeyPress = 6850;  // T-states a running key press runs at once
inline constexpr uint32_t kRepaintThreshold = 10;   // ticks without a paint before the tick paints
inline constexpr uint16_t kVkPause = 19;
inline constexpr uint16_t kVkDelete = 46;

inline constexpr const char* kMainCaption = "Программа DA-01 в Kestrova 1.00";
inline constexpr const char* kPauseCaption = "Программа DA-01 в Kestrova 1.00  (pause)";

class TMainFormEmu : public TForm {
 public:
  TMainFormEmu();

  TTimer TimerMain;   // 20 ms, the emulation tick; off until the first activation
  TTimer TimerFlash;  // 500 ms, the caption blink while paused

  void FormCreate();
  void FormActivate();
  void FirstPusk();
  void TimerMainTimer();
  void FormKeyDown(uint16_t& key);
  void FormKeyUp(uint16_t& key);
  void TimerFlashTimer();
  void FormClick();
  void FormResize();
  void FormClose();
};

// The one main window; set before its OnCreate runs.
extern TMainFormEmu* MainFormEmu;

extern uint8_t Paused;              // 1 while the emulation is paused
extern uint32_t TicksSinceRepaint;  // running ticks since the window was last painted
extern uint8_t FlashPhase;          // 1: the next blink shows the pause caption
extern uint8_t FirstActivation;     // 1 from creation until the first activation
