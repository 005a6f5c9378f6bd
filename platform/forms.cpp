// The class library of forms.h over a Backend: bitmaps, the form's properties, timers as
// deadlines kept by the message loop, and the application's message loop with its handling of
// exceptions escaping event handlers.
#include "forms.h"

#include <algorithm>
#include <cstdio>
#include <utility>

#include "backend.h"

// Set by the TApplication constructor and cleared by its destructor only while it still points at
// that application; with none, Now() returns 0 and ShowErrorBox writes only to stderr.
TApplication* Application = nullptr;

namespace {

// Every live timer, in creation order; the message loop scans it for due deadlines.
std::vector<TTimer*>& Timers() {
  // A function-local static is built on first use, so a TTimer constructed during static
  // initialization in another file still finds the vector ready.
  static std::vector<TTimer*> timers;
  return timers;
}

// Each timer's serial is fixed at construction and never reused, so FireDueTimers can tell a timer
// from a new one built later at the same address.
uint64_t next_timer_serial = 0;
uint32_t thread_locale = 0;

uint64_t Now() { return Application ? Application->backend().NowMs() : 0; }

}  // namespace

// ---- TCanvas, TBitmap ----

void TCanvas::StretchDraw(const TRect& r, const TBitmap* graphic) {
  // A form whose window does not exist yet, or whose loop has ended, has no backend, so drawing is
  // skipped; empty rectangles are skipped because the backend requires r to be non-empty.
  if (!backend_ || !graphic || graphic->Width() <= 0 || graphic->Height() <= 0) return;
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  backend_->StretchDraw(r, graphic->Pixels(), graphic->Width(), graphic->Height());
}

TBitmap::TBitmap() { canvas_.pixels_ = nullptr; }

void TBitmap::SetWidth(int w) { Resize(w, height_); }
void TBitmap::SetHeight(int h) { Resize(width_, h); }

// Keeps the top-left overlap and fills the rest with black: resizing 4x2 to 2x3 copies the first 2
// pixels of rows 0 and 1, and row 2 is black.
void TBitmap::Resize(int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  if (w == width_ && h == height_) return;
  std::vector<TColor> pixels(static_cast<size_t>(w) * h, clBlack);
  for (int y = 0; y < std::min(h, height_); ++y)
    std::copy_n(&pixels_[static_cast<size_t>(y) * width_], std::min(w, width_),
                &pixels[static_cast<size_t>(y) * w]);
  pixels_ = std::move(pixels);
  width_ = w;
  height_ = h;
  // The vector was replaced, so the canvas must be pointed at the new storage.
  canvas_.pixels_ = pixels_.data();
  canvas_.width_ = w;
}

// ---- TForm ----

TForm::TForm() = default;
TForm::~TForm() = default;

void TForm::SetCaption(const std::string& utf8) {
  if (utf8 == caption_) return;
  caption_ = utf8;
  if (window_) window_->SetWindowCaption(utf8);
}

// Before the window exists these return the stored request values, and the client size equals the
// outer size.
int TForm::Top() const { return window_ ? window_->WindowTop() : top_; }
int TForm::Width() const { return window_ ? window_->WindowWidth() : width_; }
int TForm::Height() const { return window_ ? window_->WindowHeight() : height_; }
int TForm::ClientWidth() const { return window_ ? window_->ClientWidth() : width_; }
int TForm::ClientHeight() const { return window_ ? window_->ClientHeight() : height_; }

void TForm::SetTop(int top) {
  top_ = top;
  if (window_) window_->SetWindowTop(top);
}

void TForm::SetWidth(int width) {
  width_ = width;
  // Passes the window's current height so that only the width changes.
  if (window_) window_->SetWindowSize(width, window_->WindowHeight());
}

void TForm::SetHeight(int height) {
  height_ = height;
  if (window_) window_->SetWindowSize(window_->WindowWidth(), height);
}

void TForm::SetIcon(const TIcon& icon) {
  icon_ = icon;
  if (window_) window_->SetWindowIcon(icon);
}

// ---- TTimer ----

TTimer::TTimer() : serial_(next_timer_serial++) { Timers().push_back(this); }

// Removal keeps the message loop from touching a destroyed timer, even one due in the batch being
// fired.
TTimer::~TTimer() { std::erase(Timers(), this); }

void TTimer::Restart() {
  // A running timer's next deadline counts from now; a stopped one keeps a stale due_ms_ that the
  // loop ignores because it is not running.
  if (Running()) due_ms_ = Now() + interval_ms_;
  if (Application) Application->backend().TimerChanged(*this);
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Restart();
}

void TTimer::SetInterval(uint32_t ms) {
  if (ms == interval_ms_) return;
  interval_ms_ = ms;
  Restart();
}

// ---- TApplication ----

TApplication::TApplication(Backend& backend) : backend_(backend) { Application = this; }

TApplication::~TApplication() {
  // Forms are destroyed while Application still points here.
  main_form_.reset();
  other_forms_.clear();
  if (Application == this) Application = nullptr;
}

void TApplication::Initialize() {}

void TApplication::SetTitle(const std::string& utf8) {
  title_ = utf8;
  backend_.SetApplicationTitle(utf8);
}

void TApplication::SetIcon(const TIcon& icon) { backend_.SetApplicationIcon(icon); }

void TApplication::ShowException(const std::exception& e) { ShowErrorBox(title_, e.what()); }

void TApplication::Guard(const std::function<void()>& handler) {
  if (!handler) return;
  try {
    handler();
  } catch (const std::exception& e) {
    ShowException(e);
  } catch (...) {
    ShowErrorBox(title_, "Unknown exception");
  }
}

// The first adopted form becomes the main form and gets the window; later ones only have OnCreate
// run. OnCreate runs before CreateMainWindow, so properties it sets go into the request.
void TApplication::AdoptForm(std::unique_ptr<TForm> form) {
  TForm* f = form.get();
  if (main_form_) {
    other_forms_.push_back(std::move(form));
    Guard(f->OnCreate);
    return;
  }
  main_form_ = std::move(form);
  Guard(f->OnCreate);
  WindowRequest request;
  request.top = f->top_;
  request.width = f->width_;
  request.height = f->height_;
  request.caption = f->caption_;
  request.icon = f->icon_;
  backend_.CreateMainWindow(request);
  f->window_ = &backend_;
  f->canvas_.backend_ = &backend_;
}

void TApplication::Run() {
  TForm* form = main_form_.get();
  if (!form || closed_) return;
  // Run may be entered again after kStop; shown_ keeps the window from being shown twice and the
  // first OnResize from running twice.
  if (!shown_) {
    shown_ = true;
    backend_.ShowMainWindow();
    Guard(form->OnResize);
  }
  while (!closed_) {
    // The wait ends at the earliest running timer's deadline, or never when no timer runs.
    uint64_t deadline = kNoDeadline;
    for (const TTimer* t : Timers())
      if (t->Running()) deadline = std::min(deadline, t->due_ms_);
    Event event;
    WaitResult result = backend_.WaitEvent(deadline, event);
    if (result == WaitResult::kStop) return;
    if (result == WaitResult::kEvent) {
      uint16_t key = event.key;
      switch (event.kind) {
        case EventKind::kActivate: Guard(form->OnActivate); break;
        case EventKind::kClick: Guard(form->OnClick); break;
        case EventKind::kResize: Guard(form->OnResize); break;
        case EventKind::kKeyDown:
          if (form->OnKeyDown) Guard([&] { form->OnKeyDown(key); });
          break;
        case EventKind::kKeyUp:
          if (form->OnKeyUp) Guard([&] { form->OnKeyUp(key); });
          break;
        case EventKind::kClose: {
          // As the class library does: an exception from OnClose abandons the close.
          bool failed = false;
          if (form->OnClose)
            Guard([&] {
              // If OnClose throws, Guard catches it before failed is reset, so the window stays
              // open.
              failed = true;
              form->OnClose();
              failed = false;
            });
          if (!failed) closed_ = true;
          break;
        }
      }
    }
    // Checked after every wakeup, since kDeadline may come early and an event may arrive with
    // timers already due.
    if (!closed_) FireDueTimers();
  }
  // Detached before the window goes, so later drawing and property calls fall back to the stored
  // values.
  form->canvas_.backend_ = nullptr;
  form->window_ = nullptr;
  backend_.DestroyMainWindow();
}

void TApplication::FireDueTimers() {
  const uint64_t now = backend_.NowMs();
  struct Due {
    TTimer* timer;
    uint64_t due, serial;
  };
  std::vector<Due> due;
  for (TTimer* t : Timers())
    if (t->Running() && t->due_ms_ <= now) due.push_back({t, t->due_ms_, t->serial_});
  // Ties go to the older timer: two timers both due at 1000 with serials 3 and 1 fire serial 1
  // first.
  std::sort(due.begin(), due.end(), [](const Due& a, const Due& b) {
    return a.due != b.due ? a.due < b.due : a.serial < b.serial;
  });
  for (const Due& d : due) {
    // An earlier handler may have destroyed, stopped or restarted this timer.
    auto& live = Timers();
    if (std::find(live.begin(), live.end(), d.timer) == live.end()) continue;
    TTimer& t = *d.timer;
    if (!t.Running() || t.due_ms_ != d.due || t.serial_ != d.serial) continue;
    // Keep the rhythm when on time; a late timer fires once and starts a fresh period.
    t.due_ms_ += t.interval_ms_;
    if (t.due_ms_ <= now) t.due_ms_ = now + t.interval_ms_;
    backend_.TimerFiring(t);
    const std::function<void()> handler = t.OnTimer;  // the handler may destroy its timer
    Guard(handler);
  }
}

// ---- free functions ----

void ShowErrorBox(const std::string& caption, const std::string& text) {
  // Standard error first: the box may not be able to show, and it waits for the user.
  std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
  std::fflush(stderr);
  // The box is shown only while an application exists.
  if (Application) Application->backend().ShowErrorBox(caption, text);
}

// Only stored; it starts at 0 until set.
void SetThreadLocale(uint32_t lcid) { thread_locale = lcid; }
uint32_t ThreadLocale() { return thread_locale; }
