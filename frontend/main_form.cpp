// The main window's event handlers and the state of the emulation tick and the pause (see
// main_form.h).
#include "main_form.h"

#include "i8080.h"
#include "icon.h"
#include "key_layout.h"
#include "machine_state.h"
#include "screen.h"

TMainFormEmu* MainFormEmu = nullptr;
uint8_t Paused = 0;
uint32_t TicksSinceRepaint = 0;
uint8_t FlashPhase = 0;
uint8_t FirstActivation = 0;

// The form resource: placement asked for, timers, event bindings, icon.
TMainFormEmu::TMainFormEmu() {
  SetTop(10);
  SetWidth(512);
  SetHeight(512);
  SetIcon(LumbrekIcon());
  TimerMain.SetEnabled(false);
  TimerMain.SetInterval(20);
  TimerMain.OnTimer = [this] { TimerMainTimer(); };
  TimerFlash.SetEnabled(false);
  TimerFlash.SetInterval(500);
  TimerFlash.OnTimer = [this] { TimerFlashTimer(); };
  OnCreate = [this] { FormCreate(); };
  OnActivate = [this] { FormActivate(); };
  OnClick = [this] { FormClick(); };
  OnResize = [this] { FormResize(); };
  OnKeyDown = [this](uint16_t& key) { FormKeyDown(key); };
  OnKeyUp = [this](uint16_t& key) { FormKeyUp(key); };
  OnClose = [this] { FormClose(); };
}

void TMainFormEmu::FormCreate() {
  FirstActivation = 1;
  SetHeight(512);
  SetWidth(512);
  SetTop(10);
}

void TMainFormEmu::FormActivate() {
  if (FirstActivation == 0) return;
  FirstActivation = 0;
  FirstPusk();
}

void TMainFormEmu::FirstPusk() {
  ScreenBitmap = new TBitmap;  // lives as long as the program
  ScreenBitmap->SetWidth(256);
  ScreenBitmap->SetHeight(256);
  TimerMain.SetEnabled(true);
  SetCaption(kMainCaption);
  ClearScreen();
}

void TMainFormEmu::TimerMainTimer() {
  if (Paused != 0) return;
  i8080_do_opcodes(CycleBudget);
  CycleBudget = 0;
  RefreshScreen();
  CycleBudget += CyclesPerTick;
  ++TicksSinceRepaint;
  if (TicksSinceRepaint > kRepaintThreshold) PaintScreen();
}

void TMainFormEmu::FormKeyDown(uint16_t& key) {
  if (key == kVkDelete || key == kVkPause) Paused ^= 1;
  if (Paused == 1) {
    ReleaseAllKeys();  // whatever table pressed them: no key stays held through a pause
    PaintScreen();
    TimerFlash.SetEnabled(true);
    return;
  }
  PressKey(key);
  i8080_do_opcodes(CyclesPerKeyPress);
  // Wraps like the 32-bit register it models rather than overflowing.
  CycleBudget = static_cast<int32_t>(static_cast<uint32_t>(CycleBudget) - CyclesPerKeyPress);
}

// Clears what the key's presses set, whichever table was in force then.
void TMainFormEmu::FormKeyUp(uint16_t& key) { ReleaseKey(key); }

void TMainFormEmu::TimerFlashTimer() {
  if (Paused == 1) {
    PaintScreen();
    if (FlashPhase == 1) {
      SetCaption(kPauseCaption);
      FlashPhase = 0;
    } else {
      SetCaption(kMainCaption);
      FlashPhase = 1;
    }
  } else {
    SetCaption(kMainCaption);
    TimerFlash.SetEnabled(false);
  }
  if (TicksSinceRepaint > kRepaintThreshold) PaintScreen();
}

void TMainFormEmu::FormClick() { PaintScreen(); }

void TMainFormEmu::FormResize() { PaintScreen(); }

void TMainFormEmu::FormClose() {}
