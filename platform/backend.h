// The window system behind the class library of forms.h: one main window, its events, a clock
// and error boxes. TApplication drives it from its message loop; main() picks the back end
// (SdlBackend for the program, ScriptedBackend for tests).
#pragma once

#include <cstdint>
#include <limits>
#include <string>

#include "forms.h"

// What the form asks for when its window is created. The window system's default placement
// may replace the position and the size.
struct WindowRequest {
  int top = 0, width = 0, height = 0;  // outer size
  std::string caption;
  TIcon icon;
};

enum class EventKind { kActivate, kKeyDown, kKeyUp, kClick, kResize, kClose };

struct Event {
  EventKind kind = EventKind::kActivate;
  uint16_t key = 0;     // kKeyDown, kKeyUp: Windows virtual-key code, 1..255
  bool repeat = false;  // kKeyDown: an auto-repeat
};

enum class WaitResult {
  kEvent,     // `event` holds the next event
  kDeadline,  // the deadline has come (or the wait ended early: the caller checks the clock)
  kStop,      // leave the message loop for now, the window stays (scripted back end only)
};

inline constexpr uint64_t kNoDeadline = std::numeric_limits<uint64_t>::max();

class Backend {
 public:
  virtual ~Backend() = default;

  // The application's name where the window system keeps one; set before the window exists.
  virtual void SetApplicationTitle(const std::string& utf8) = 0;
  virtual void SetApplicationIcon(const TIcon& icon) = 0;

  virtual void CreateMainWindow(const WindowRequest& request) = 0;  // created hidden
  virtual void ShowMainWindow() = 0;  // once, as the message loop starts
  virtual void DestroyMainWindow() = 0;
  virtual void SetWindowCaption(const std::string& utf8) = 0;
  virtual void SetWindowIcon(const TIcon& icon) = 0;
  virtual void SetWindowTop(int top) = 0;
  virtual void SetWindowSize(int width, int height) = 0;  // outer size
  virtual int WindowTop() const = 0;
  virtual int WindowWidth() const = 0;
  virtual int WindowHeight() const = 0;
  virtual int ClientWidth() const = 0;
  virtual int ClientHeight() const = 0;

  // Draws the w x h picture (row-major 0x00BBGGRR) into r of the client area, nearest
  // neighbour, and shows it at once. r is not empty.
  virtual void StretchDraw(const TRect& r, const TColor* pixels, int w, int h) = 0;

  // A timer was switched on or off or changed its interval.
  virtual void TimerChanged(const TTimer& /*timer*/) {}
  // A timer is about to fire.
  virtual void TimerFiring(const TTimer& /*timer*/) {}

  // Milliseconds on a clock that never goes back.
  virtual uint64_t NowMs() = 0;
  // Waits for the next event until NowMs() reaches `deadline_ms` (kNoDeadline: no limit).
  virtual WaitResult WaitEvent(uint64_t deadline_ms, Event& event) = 0;

  // Shows an error box (ShowErrorBox of forms.h has already written the error to stderr).
  virtual void ShowErrorBox(const std::string& caption, const std::string& text) = 0;
};
