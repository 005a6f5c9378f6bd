// The scripted window system for tests: queued events, a virtual clock and a record of what the
// program did.
#include "scripted_backend.h"

#include <algorithm>
#include <utility>

#include "stretch.h"

// The client size is clamped at zero, and the screen starts black; the outer window has no frame,
// so its size is the client size.
ScriptedBackend::ScriptedBackend(int client_width, int client_height, int top) : top_(top) {
  SetClientSize(client_width, client_height);
}

void ScriptedBackend::Activate() { Push({Scripted::kEvent, {EventKind::kActivate}}); }
void ScriptedBackend::KeyDown(uint16_t vk, bool repeat) {
  Push({Scripted::kEvent, {EventKind::kKeyDown, vk, repeat}});
}
void ScriptedBackend::KeyUp(uint16_t vk) { Push({Scripted::kEvent, {EventKind::kKeyUp, vk}}); }
// NumLock is taken as off; a repeat keeps its press's code through HeldKeyCodes, and a key
// translating to 0 queues nothing.
void ScriptedBackend::KeyDownAt(int scancode, int32_t sym, bool repeat) {
  const uint16_t vk = held_keys_.Down(scancode, VirtualKeyFromKey(scancode, sym, false));
  if (vk != 0) KeyDown(vk, repeat);
}
// The release gives the code of its press even if `sym` changed meanwhile; with no press seen it
// gives its own translation.
void ScriptedBackend::KeyUpAt(int scancode, int32_t sym) {
  const uint16_t vk = held_keys_.Up(scancode, VirtualKeyFromKey(scancode, sym, false));
  if (vk != 0) KeyUp(vk);
}
void ScriptedBackend::Click() { Push({Scripted::kEvent, {EventKind::kClick}}); }
void ScriptedBackend::Close() { Push({Scripted::kEvent, {EventKind::kClose}}); }
void ScriptedBackend::Expose() { Push({Scripted::kExpose, {}}); }
// Only queued here: SetClientSize runs when WaitEvent takes the entry, just before the event goes
// to the loop.
void ScriptedBackend::Resize(int client_width, int client_height) {
  Push({Scripted::kResize, {EventKind::kResize}, client_width, client_height});
}

// The stop time counts from the current clock, so successive calls go on from where the last one
// stopped.
void ScriptedBackend::RunFor(TApplication& app, uint64_t ms) {
  run_until_ms_ = now_ms_ + ms;
  app.Run();
}

// Drops the oldest frames beyond n; n = 0 empties the list.
void ScriptedBackend::KeepFrames(size_t n) {
  keep_frames_ = n;
  if (frames_.size() > n) frames_.erase(frames_.begin(), frames_.end() - n);
}

size_t ScriptedBackend::FireCount(const TTimer& timer) const {
  return std::count_if(timer_fires_.begin(), timer_fires_.end(),
                       [&](const TimerFire& f) { return f.timer == &timer; });
}

void ScriptedBackend::ClearRecord() {
  frames_.clear();
  paint_count_ = 0;
  captions_.clear();
  error_boxes_.clear();
  timer_changes_.clear();
  timer_fires_.clear();
}

void ScriptedBackend::SetClientSize(int width, int height) {
  screen_.width = std::max(width, 0);
  screen_.height = std::max(height, 0);
  screen_.pixels.assign(static_cast<size_t>(screen_.width) * screen_.height, clBlack);
}

void ScriptedBackend::CreateMainWindow(const WindowRequest& request) {
  created_ = true;
  request_ = request;
  title_at_creation_ = app_title_;
  caption_ = request.caption;
  window_icon_ = request.icon;
}

void ScriptedBackend::SetWindowCaption(const std::string& utf8) {
  caption_ = utf8;
  captions_.push_back(utf8);
}

// The same size queues nothing; a different one is queued like a scripted Resize and takes effect
// when delivered.
void ScriptedBackend::SetWindowSize(int width, int height) {
  if (width != screen_.width || height != screen_.height) Resize(width, height);
}

// Every paint is counted and stamped with the clock; a copy is kept only while keep_frames_ is
// nonzero, the oldest going first.
void ScriptedBackend::StretchDraw(const TRect& r, const TColor* pixels, int w, int h) {
  StretchNearest(pixels, w, h, r, screen_.pixels.data(), screen_.width, screen_.height);
  screen_.time_ms = now_ms_;
  ++paint_count_;
  if (keep_frames_ == 0) return;
  if (frames_.size() >= keep_frames_) frames_.erase(frames_.begin());
  frames_.push_back(screen_);
}

void ScriptedBackend::TimerChanged(const TTimer& timer) {
  timer_changes_.push_back({now_ms_, &timer, timer.Enabled(), timer.Interval()});
}

void ScriptedBackend::TimerFiring(const TTimer& timer) {
  timer_fires_.push_back({now_ms_, &timer});
}

// Queued entries come out in order without moving the clock; an Expose blackens the screen and is
// consumed silently. Example: now 0, RunFor 100, deadlines 40, 80, 120 give kDeadline at 40 and
// 80, then kStop at 100. After a Stall the clock never goes back to an earlier deadline.
WaitResult ScriptedBackend::WaitEvent(uint64_t deadline_ms, Event& event) {
  while (!queue_.empty()) {
    Scripted s = std::move(queue_.front());
    queue_.pop_front();
    if (s.what == Scripted::kExpose) {
      std::fill(screen_.pixels.begin(), screen_.pixels.end(), clBlack);
      continue;
    }
    if (s.what == Scripted::kResize) SetClientSize(s.width, s.height);
    event = s.event;
    return WaitResult::kEvent;
  }
  if (deadline_ms <= run_until_ms_) {
    now_ms_ = std::max(now_ms_, deadline_ms);
    return WaitResult::kDeadline;
  }
  now_ms_ = std::max(now_ms_, run_until_ms_);
  return WaitResult::kStop;
}

void ScriptedBackend::ShowErrorBox(const std::string& caption, const std::string& text) {
  error_boxes_.push_back({caption, text});
}
