// The small class library the front end is written against: an application object with a
// message loop, one form class with its events and properties, timers kept by the message loop,
// off-screen bitmaps with a pixel canvas, a drawing surface on the form that stretches a bitmap,
// error boxes. The window system behind it is a Backend (backend.h): SDL2 for the program, a
// scripted one for tests. Code written against this header cannot tell which one runs it.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class Backend;
class TBitmap;

// A host colour: 0x00BBGGRR, red in the low byte.
using TColor = uint32_t;
inline constexpr TColor clBlack = 0x000000;

struct TRect {
  int Left, Top, Right, Bottom;
};

// A drawing surface. A bitmap's canvas sets pixels one at a time; a form's canvas draws bitmaps
// stretched straight onto the window.
class TCanvas {
 public:
  // Bitmap canvas: pixel (x, y) := c. Coordinates must lie inside the bitmap.
  void SetPixel(int x, int y, TColor c) { pixels_[static_cast<size_t>(y) * width_ + x] = c; }
  TColor GetPixel(int x, int y) const { return pixels_[static_cast<size_t>(y) * width_ + x]; }

  // Form canvas: draws `graphic` scaled into `r` (each axis on its own, nearest neighbour, no
  // smoothing) at once. A null graphic, an empty rectangle or a form without a window yet draws
  // nothing.
  void StretchDraw(const TRect& r, const TBitmap* graphic);

 private:
  friend class TBitmap;
  friend class TForm;
  friend class TApplication;
  TColor* pixels_ = nullptr;  // bitmap canvas
  int width_ = 0;
  Backend* backend_ = nullptr;  // form canvas, once the window exists
};

// An off-screen picture. New pixels (from growing it) are black; resizing keeps the pixels that
// stay inside.
class TBitmap {
 public:
  TBitmap();
  TBitmap(const TBitmap&) = delete;
  TBitmap& operator=(const TBitmap&) = delete;
  int Width() const { return width_; }
  int Height() const { return height_; }
  void SetWidth(int w);
  void SetHeight(int h);
  TCanvas* Canvas() { return &canvas_; }
  const TColor* Pixels() const { return pixels_.data(); }  // row-major, Width() per row

 private:
  void Resize(int w, int h);
  int width_ = 0, height_ = 0;
  std::vector<TColor> pixels_;
  TCanvas canvas_;
};

// A 16x16 picture for the window and the application, row-major, 0x00BBGGRR plus an alpha byte
// in bits 24-31 (0 transparent, 0xFF opaque).
struct TIcon {
  std::vector<uint32_t> pixels;  // 256 entries
};

// The one form class. A derived form binds its handlers to the events in its constructor (its
// "form resource"); Application->CreateForm builds it, runs OnCreate and creates its window.
// Top, Width and Height are the outer window's; before the window exists they are the values
// asked for, afterwards the window system's.
class TForm {
 public:
  TForm();
  virtual ~TForm();
  TForm(const TForm&) = delete;
  TForm& operator=(const TForm&) = delete;

  std::function<void()> OnCreate, OnActivate, OnClick, OnResize, OnClose;
  std::function<void(uint16_t&key)> OnKeyDown, OnKeyUp;  // Windows virtual-key code

  const std::string& Caption() const { return caption_; }
  void SetCaption(const std::string& utf8);
  int Top() const;
  void SetTop(int top);
  int Width() const;
  void SetWidth(int width);
  int Height() const;
  void SetHeight(int height);
  int ClientWidth() const;
  int ClientHeight() const;
  void SetIcon(const TIcon& icon);
  TCanvas* Canvas() { return &canvas_; }

 private:
  friend class TApplication;
  Backend* window_ = nullptr;  // set once the window exists
  std::string caption_;
  int top_ = 0, width_ = 0, height_ = 0;
  TIcon icon_;
  TCanvas canvas_;
};

// A timer whose events the message loop delivers. Switching it on starts a fresh period; setting
// Enabled to the value it already has changes nothing; changing the Interval of a running timer
// starts a fresh period too. A timer with Interval 0 never fires. A late timer fires once, not
// once per missed period. Timers read the clock of the Application's back end.
class TTimer {
 public:
  TTimer();
  ~TTimer();
  TTimer(const TTimer&) = delete;
  TTimer& operator=(const TTimer&) = delete;

  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  uint32_t Interval() const { return interval_ms_; }
  void SetInterval(uint32_t ms);
  std::function<void()> OnTimer;

  // When it fires next, in the back end's milliseconds; meaningful while Running().
  uint64_t DueMs() const { return due_ms_; }
  bool Running() const { return enabled_ && interval_ms_ > 0; }

 private:
  friend class TApplication;
  void Restart();
  bool enabled_ = false;
  uint32_t interval_ms_ = 1000;
  uint64_t due_ms_ = 0;
  uint64_t serial_;  // creation order, breaks ties between equal deadlines
};

class TApplication {
 public:
  explicit TApplication(Backend& backend);
  ~TApplication();
  TApplication(const TApplication&) = delete;
  TApplication& operator=(const TApplication&) = delete;

  void Initialize();
  const std::string& Title() const { return title_; }
  void SetTitle(const std::string& utf8);
  void SetIcon(const TIcon& icon);

  // Builds a form of class F: `ref` is set before OnCreate runs; the first form created becomes
  // the main form, and its window is created at once.
  template <class F>
  void CreateForm(F*& ref) {
    auto form = std::make_unique<F>();
    ref = form.get();
    AdoptForm(std::move(form));
  }

  // Runs the message loop until the main form closes: shows the main window (which reports its
  // size through OnResize), then waits for the next event or timer deadline, delivers the event
  // and fires the timers that are due, earliest deadline first. An exception escaping an event
  // handler is shown in an error box captioned with the title, and the loop goes on. Returns
  // early, with the window still open, when the back end says so (the scripted back end does
  // when its script is exhausted); calling Run again goes on from there.
  void Run();
  bool Terminated() const { return closed_; }
  TForm* MainForm() const { return main_form_.get(); }

  void ShowException(const std::exception& e);
  Backend& backend() { return backend_; }

 private:
  void AdoptForm(std::unique_ptr<TForm> form);
  void Guard(const std::function<void()>& handler);
  void FireDueTimers();
  Backend& backend_;
  std::string title_;
  std::unique_ptr<TForm> main_form_;
  std::vector<std::unique_ptr<TForm>> other_forms_;
  bool shown_ = false, closed_ = false;
};

// The application object of the process (set by the TApplication constructor).
extern TApplication* Application;

// An error box with an error icon, through the Application's back end (which writes it to
// standard error first); with no Application, standard error alone.
void ShowErrorBox(const std::string& caption, const std::string& text);

// Stand-in for setting the thread locale (an LCID such as 1049, Russian). This platform has no
// thread locales: the value is kept, for ThreadLocale(), and changes nothing else.
void SetThreadLocale(uint32_t lcid);
uint32_t ThreadLocale();
