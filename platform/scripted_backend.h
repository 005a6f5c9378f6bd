// A window system for tests: a virtual clock the test advances, events the test injects, and a
// record of everything the program did to its window. The program's code runs unchanged.
//
// Usage:
//   ScriptedBackend backend;          // client area 512 x 512 unless given
//   TApplication app(backend);        // then what main() does: SetTitle, CreateForm, ...
//   app.CreateForm(MainFormEmu);
//   backend.Activate();               // queue events; they are delivered at the current time
//   backend.KeyDown(0x41);            // key down (repeat = false); KeyDownAt(20, 'a'): the
//                                     // key at the US Q position on a French layout; then
//   backend.RunFor(app, 100);         // run the real message loop until 100 ms later
//   EXPECT_EQ(backend.captions().back(), "...");
//   EXPECT_EQ(backend.frames().back().Pixel(0, 0), clBlack);
//
// RunFor(app, ms) runs TApplication::Run: it delivers the queued events in order, then moves
// the clock from deadline to deadline, firing the timers due at each (earliest first), and
// returns once the clock has reached now + ms with nothing left to do, or when the main window
// has closed. RunFor(app, 0) delivers the queued events and the timers due now. Nothing blocks:
// the clock moves only here and in Stall(), never during a handler. Stall(ms) moves the clock
// without running the loop, as if the program had been stopped; timers then come late.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "backend.h"
#include "forms.h"
#include "keycodes.h"

class ScriptedBackend : public Backend {
 public:
  // The client area after a paint.
  struct Frame {
    uint64_t time_ms = 0;
    int width = 0, height = 0;
    std::vector<TColor> pixels;  // row-major
    TColor Pixel(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
  };
  struct ErrorBox {
    std::string caption, text;
  };
  struct TimerRecord {
    uint64_t time_ms;
    const TTimer* timer;
    bool enabled;
    uint32_t interval_ms;
  };
  struct TimerFire {
    uint64_t time_ms;
    const TTimer* timer;
  };

  // The client area and outer size that the "window system" gives a new window (no frame).
  explicit ScriptedBackend(int client_width = 512, int client_height = 512, int top = 0);

  // ---- the script ----
  void Activate();
  void KeyDown(uint16_t vk, bool repeat = false);
  void KeyUp(uint16_t vk);
  // A key as SDL reports it: its position (SDL scancode) and the active layout's symbol on it
  // (SDL keycode), turned into a virtual-key code as the SDL back end does (NumLock off): a held
  // key keeps its press's code, and a key without a Windows code is dropped.
  void KeyDownAt(int scancode, int32_t sym, bool repeat = false);
  void KeyUpAt(int scancode, int32_t sym);
  void Click();
  void Resize(int client_width, int client_height);  // the size changes when it is delivered
  void Close();
  void Expose();  // the window system erases the client area to black; the program isn't told
  void RunFor(TApplication& app, uint64_t ms);
  void Stall(uint64_t ms) { now_ms_ += ms; }
  // How many of the most recent frames frames() keeps (all paints are counted). Default 64.
  void KeepFrames(size_t n);

  // ---- the record ----
  uint64_t now_ms() const { return now_ms_; }
  size_t pending_events() const { return queue_.size(); }
  const std::string& application_title() const { return app_title_; }
  const TIcon& application_icon() const { return app_icon_; }
  bool window_created() const { return created_; }
  bool window_shown() const { return shown_; }
  bool window_destroyed() const { return destroyed_; }
  const WindowRequest& window_request() const { return request_; }  // as asked at creation
  const std::string& title_at_window_creation() const { return title_at_creation_; }
  const std::string& caption() const { return caption_; }
  const std::vector<std::string>& captions() const { return captions_; }  // every change
  const TIcon& window_icon() const { return window_icon_; }
  const std::vector<Frame>& frames() const { return frames_; }  // the latest KeepFrames()
  size_t paint_count() const { return paint_count_; }
  const Frame& screen() const { return screen_; }  // the client area now
  const std::vector<ErrorBox>& error_boxes() const { return error_boxes_; }
  const std::vector<TimerRecord>& timer_changes() const { return timer_changes_; }
  const std::vector<TimerFire>& timer_fires() const { return timer_fires_; }
  size_t FireCount(const TTimer& timer) const;
  // Drop the recorded frames, captions, error boxes and timer history (not the window state).
  void ClearRecord();

  // ---- Backend ----
  void SetApplicationTitle(const std::string& utf8) override { app_title_ = utf8; }
  void SetApplicationIcon(const TIcon& icon) override { app_icon_ = icon; }
  void CreateMainWindow(const WindowRequest& request) override;
  void ShowMainWindow() override { shown_ = true; }
  void DestroyMainWindow() override { destroyed_ = true; }
  void SetWindowCaption(const std::string& utf8) override;
  void SetWindowIcon(const TIcon& icon) override { window_icon_ = icon; }
  void SetWindowTop(int top) override { top_ = top; }
  void SetWindowSize(int width, int height) override;
  int WindowTop() const override { return top_; }
  int WindowWidth() const override { return screen_.width; }
  int WindowHeight() const override { return screen_.height; }
  int ClientWidth() const override { return screen_.width; }
  int ClientHeight() const override { return screen_.height; }
  void StretchDraw(const TRect& r, const TColor* pixels, int w, int h) override;
  void TimerChanged(const TTimer& timer) override;
  void TimerFiring(const TTimer& timer) override;
  uint64_t NowMs() override { return now_ms_; }
  WaitResult WaitEvent(uint64_t deadline_ms, Event& event) override;
  void ShowErrorBox(const std::string& caption, const std::string& text) override;

 private:
  struct Scripted {
    enum { kEvent, kResize, kExpose } what;
    Event event;
    int width = 0, height = 0;
  };
  void Push(Scripted s) { queue_.push_back(std::move(s)); }
  void SetClientSize(int width, int height);

  uint64_t now_ms_ = 0, run_until_ms_ = 0;
  std::deque<Scripted> queue_;
  HeldKeyCodes held_keys_;
  std::string app_title_, title_at_creation_, caption_;
  TIcon app_icon_, window_icon_;
  bool created_ = false, shown_ = false, destroyed_ = false;
  WindowRequest request_;
  int top_;
  Frame screen_;
  std::vector<Frame> frames_;
  size_t keep_frames_ = 64, paint_count_ = 0;
  std::vector<std::string> captions_;
  std::vector<ErrorBox> error_boxes_;
  std::vector<TimerRecord> timer_changes_;
  std::vector<TimerFire> timer_fires_;
};
