// The SDL2 window system: a resizable window with a black background, the program's bitmap shown
// through a streaming texture stretched with nearest-neighbour scaling, keys turned into Windows
// virtual-key codes by position and layout, and error boxes on standard error and in SDL's
// message box.
//
// Rendering: SDL's software renderer with framebuffer acceleration off. It draws on the one
// thread of the program and, under Xvfb, presents a 512 x 512 frame faster than OpenGL on
// llvmpipe, which starts a pool of worker threads.
#include "sdl_backend.h"

#include <SDL.h>
#include <SDL_syswm.h>
#if defined(SDL_VIDEO_DRIVER_X11)
#include <X11/Xutil.h>
#endif

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>

#include "child_processes.h"
#include "keycodes.h"
#include "sdl_quit_signals.h"

namespace {

constexpr int kDefaultClientSize = 512;  // the size a new window gets

// The window's X11 WM_CLASS, instance and class. X11 keeps it as Latin-1, so it is the program's
// ASCII name; the application title, which users read, goes where UTF-8 is kept.
constexpr const char* kClassInstance = "lumbrek";
constexpr const char* kClassName = "Lumbrek";

[[noreturn]] void NoDisplay(const std::string& why) {
  std::fprintf(stderr, "Cannot open the window: %s\n", why.c_str());
  std::exit(1);
}

// A display variable: null when it is not set or empty, as the window systems take it then.
const char* DisplayVariable(const char* name) {
  const char* value = std::getenv(name);
  return value && *value ? value : nullptr;
}

// Whether SDL's video driver of that name draws a window: "dummy", "evdev" (the dummy driver with
// input from the console's devices) and "offscreen" draw nowhere.
bool ShowsAWindow(const char* driver) {
  if (!driver) return false;
  for (const char* nowhere : {"dummy", "evdev", "offscreen"}) {
    if (!std::strcmp(driver, nowhere)) return false;
  }
  return true;
}

std::string Quoted(const char* text) { return std::string("\"") + text + "\""; }

// Why no display was tried: neither variable names one.
std::string NoDisplayVariables() {
  const char* x11 = std::getenv("DISPLAY");
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (!x11 && !wayland) return "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
  if (x11 && wayland) return "no display: DISPLAY and WAYLAND_DISPLAY are empty";
  return std::string("no display: DISPLAY is ") + (x11 ? "empty" : "not set") +
         " and WAYLAND_DISPLAY is " + (wayland ? "empty" : "not set");
}

// Gives the window its ASCII WM_CLASS on X11, before it is mapped. SDL takes both parts from
// SDL_VIDEO_X11_WMCLASS, which holds the class unless the user set it: a value of the user's stays.
void SetWindowClass(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
  const char* given = std::getenv("SDL_VIDEO_X11_WMCLASS");
  if (!given || std::strcmp(given, kClassName) != 0) return;
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
  XClassHint hint{const_cast<char*>(kClassInstance), const_cast<char*>(kClassName)};
  XSetClassHint(info.info.x11.display, info.info.x11.window, &hint);
#else
  (void)window;
#endif
}

}  // namespace

SdlBackend::SdlBackend() = default;

// SDL is left to the end of the process. SDL's X11 driver wakes its event wait by sending a
// message to the window over a second connection to the X server; destroying the window (or
// quitting SDL, which destroys it) can overtake that message, and Xlib's default error handler
// then ends the process with status 1 as it closes the connection. The window was hidden when
// it closed; the X server destroys it when the process ends.
SdlBackend::~SdlBackend() = default;

void SdlBackend::SetApplicationTitle(const std::string& utf8) { app_title_ = utf8; }

void SdlBackend::SetApplicationIcon(const TIcon& icon) {
  app_icon_ = icon;
  if (window_) SetWindowIcon(icon);
}

// Starts SDL's video subsystem on the display that the environment names; returns an empty
// string, or what was tried and why it failed. Left to itself SDL probes every driver it has: its
// Wayland driver then connects to the default Wayland socket, whose library complains about
// XDG_RUNTIME_DIR even where no Wayland display was asked for, and it ends on the off-screen
// driver, which shows nothing. So the drivers are picked from the display variables, in SDL's own
// order (X11 first); with neither, only the console's (KMS/DRM). A driver named in
// SDL_VIDEODRIVER overrides this.
std::string SdlBackend::StartVideo() {
  if (video_) return "";
  // The application's name where SDL passes it on as UTF-8 (D-Bus, sound servers); the window
  // class is the program's ASCII name (the Wayland app id too).
  if (!app_title_.empty()) SDL_SetHint(SDL_HINT_APP_NAME, app_title_.c_str());
  setenv("SDL_VIDEO_X11_WMCLASS", kClassName, 0);
  SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");  // closing is the window's event
  SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");   // a click that activates still clicks

  if (!StartSdlEventsWithoutQuitSignals())
    return std::string("cannot start SDL: ") + SDL_GetError();

  const char* x11 = DisplayVariable("DISPLAY");
  const char* wayland = DisplayVariable("WAYLAND_DISPLAY");
  const char* forced = DisplayVariable("SDL_VIDEODRIVER");
  if (!forced) {
    const char* drivers = x11 && wayland ? "x11,wayland"
                          : x11          ? "x11"
                          : wayland      ? "wayland"
                                         : "kmsdrm";
    // Over SDL_VIDEODRIVER set empty too, which SDL would take as "try every driver".
    SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, drivers, SDL_HINT_OVERRIDE);
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    if (forced) return "SDL_VIDEODRIVER is " + Quoted(forced) + ": " + SDL_GetError();
    if (!x11 && !wayland) return NoDisplayVariables();
    std::string why = "cannot connect to the ";
    if (x11) why += "X display " + Quoted(x11);
    if (x11 && wayland) why += " nor to the ";
    if (wayland) why += "Wayland display " + Quoted(wayland);
    return why;
  }
  // Only a forced driver can be one that shows no window.
  if (const char* driver = SDL_GetCurrentVideoDriver(); !ShowsAWindow(driver)) {
    const std::string why =
        "no display: the video driver " + Quoted(driver ? driver : "") + " shows no window";
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    return why;
  }
  video_ = true;
  return "";
}

void SdlBackend::CreateMainWindow(const WindowRequest& request) {
  if (const std::string why = StartVideo(); !why.empty()) NoDisplay(why);
  window_ = SDL_CreateWindow(request.caption.c_str(), SDL_WINDOWPOS_UNDEFINED,
                             SDL_WINDOWPOS_UNDEFINED, kDefaultClientSize, kDefaultClientSize,
                             SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
  if (!window_) NoDisplay(SDL_GetError());
  SetWindowClass(window_);
  renderer_ = SDL_CreateRenderer(window_, -1, 0);
  if (!renderer_) {
    std::fprintf(stderr, "Cannot draw in the window: %s\n", SDL_GetError());
    std::exit(1);
  }
  if (!request.icon.pixels.empty()) {
    SetWindowIcon(request.icon);
  } else if (!app_icon_.pixels.empty()) {
    SetWindowIcon(app_icon_);
  }
}

// The message loop starts here. SDL_ShowWindow waits until the window system shows the window,
// for good where it has stopped answering: only then do SIGINT and SIGTERM ask the window to close.
void SdlBackend::ShowMainWindow() {
  if (!window_) return;
  SDL_ShowWindow(window_);
  InstallQuitSignalHandlers();
  Clear();
}

void SdlBackend::DestroyMainWindow() {
  if (!window_) return;
  if (texture_) SDL_DestroyTexture(texture_);
  if (renderer_) SDL_DestroyRenderer(renderer_);
  texture_ = nullptr;
  renderer_ = nullptr;
  SDL_HideWindow(window_);  // not destroyed: see ~SdlBackend
}

void SdlBackend::SetWindowCaption(const std::string& utf8) {
  if (window_) SDL_SetWindowTitle(window_, utf8.c_str());
}

void SdlBackend::SetWindowIcon(const TIcon& icon) {
  if (!window_ || icon.pixels.size() < 16 * 16) return;
  // 0xAABBGGRR per pixel is SDL's ABGR8888 packed format.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
      const_cast<uint32_t*>(icon.pixels.data()), 16, 16, 32, 16 * 4, SDL_PIXELFORMAT_ABGR8888);
  if (!surface) return;
  SDL_SetWindowIcon(window_, surface);
  SDL_FreeSurface(surface);
}

namespace {
struct Borders {
  int top = 0, left = 0, bottom = 0, right = 0;
};
Borders BordersOf(SDL_Window* w) {
  Borders b;
  if (SDL_GetWindowBordersSize(w, &b.top, &b.left, &b.bottom, &b.right) != 0) b = Borders{};
  return b;
}
}  // namespace

void SdlBackend::SetWindowTop(int top) {
  if (!window_) return;
  int x, y;
  SDL_GetWindowPosition(window_, &x, &y);
  SDL_SetWindowPosition(window_, x, top + BordersOf(window_).top);
}

void SdlBackend::SetWindowSize(int width, int height) {
  if (!window_) return;
  const Borders b = BordersOf(window_);
  SDL_SetWindowSize(window_, std::max(width - b.left - b.right, 1),
                    std::max(height - b.top - b.bottom, 1));
}

int SdlBackend::WindowTop() const {
  if (!window_) return 0;
  int x, y;
  SDL_GetWindowPosition(window_, &x, &y);
  return y - BordersOf(window_).top;
}

int SdlBackend::WindowWidth() const {
  if (!window_) return 0;
  const Borders b = BordersOf(window_);
  return ClientWidth() + b.left + b.right;
}

int SdlBackend::WindowHeight() const {
  if (!window_) return 0;
  const Borders b = BordersOf(window_);
  return ClientHeight() + b.top + b.bottom;
}

int SdlBackend::ClientWidth() const {
  int w = 0, h = 0;
  if (window_) SDL_GetWindowSize(window_, &w, &h);
  return w;
}

int SdlBackend::ClientHeight() const {
  int w = 0, h = 0;
  if (window_) SDL_GetWindowSize(window_, &w, &h);
  return h;
}

void SdlBackend::Clear() {
  if (!renderer_) return;
  SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
  SDL_RenderClear(renderer_);
  SDL_RenderPresent(renderer_);
}

void SdlBackend::StretchDraw(const TRect& r, const TColor* pixels, int w, int h) {
  if (!renderer_) return;
  if (!texture_ || texture_w_ != w || texture_h_ != h) {
    if (texture_) SDL_DestroyTexture(texture_);
    // 0x00BBGGRR per pixel is SDL's XBGR8888 packed format.
    texture_ =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_XBGR8888, SDL_TEXTUREACCESS_STREAMING, w, h);
    if (!texture_) throw std::runtime_error(SDL_GetError());
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    texture_w_ = w;
    texture_h_ = h;
  }
  if (SDL_UpdateTexture(texture_, nullptr, pixels, w * 4) != 0)
    throw std::runtime_error(SDL_GetError());
  // The back buffer holds nothing defined after a present: outside r the window shows black.
  const SDL_Rect dst{r.Left, r.Top, r.Right - r.Left, r.Bottom - r.Top};
  if (r.Left > 0 || r.Top > 0 || r.Right < ClientWidth() || r.Bottom < ClientHeight()) {
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
  }
  SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
  SDL_RenderPresent(renderer_);
}

std::string SdlBackend::RendererName() const {
  SDL_RendererInfo info;
  if (!renderer_ || SDL_GetRendererInfo(renderer_, &info) != 0) return "";
  return info.name;
}

uint64_t SdlBackend::NowMs() { return SDL_GetTicks64(); }

bool SdlBackend::Translate(const void* sdl_event, Event& event) {
  const SDL_Event& e = *static_cast<const SDL_Event*>(sdl_event);
  switch (e.type) {
    case SDL_QUIT: event.kind = EventKind::kClose; return true;
    case SDL_WINDOWEVENT:
      switch (e.window.event) {
        case SDL_WINDOWEVENT_CLOSE: event.kind = EventKind::kClose; return true;
        case SDL_WINDOWEVENT_FOCUS_GAINED: event.kind = EventKind::kActivate; return true;
        case SDL_WINDOWEVENT_SIZE_CHANGED:
        case SDL_WINDOWEVENT_MINIMIZED:
        case SDL_WINDOWEVENT_RESTORED: event.kind = EventKind::kResize; return true;
        case SDL_WINDOWEVENT_EXPOSED: Clear(); return false;  // black until the next paint
        default: return false;
      }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      // The position and the active layout's symbol on the key, as Windows combines them; a held
      // key keeps its press's code.
      const bool num_lock = (SDL_GetModState() & KMOD_NUM) != 0;
      const int scancode = e.key.keysym.scancode;
      const uint16_t vk = VirtualKeyFromKey(scancode, e.key.keysym.sym, num_lock);
      const bool down = e.type == SDL_KEYDOWN;
      const uint16_t key = down ? held_keys_.Down(scancode, vk) : held_keys_.Up(scancode, vk);
      if (key == 0) return false;
      event.kind = down ? EventKind::kKeyDown : EventKind::kKeyUp;
      event.key = key;
      event.repeat = e.key.repeat != 0;
      return true;
    }
    case SDL_MOUSEBUTTONUP:
      if (e.button.button != SDL_BUTTON_LEFT) return false;
      event.kind = EventKind::kClick;
      return true;
    default: return false;
  }
}

// A size change comes with an expose of the whole window in the same batch of window system
// events. Handling the whole batch before the resize lets the paint that the resize causes come
// after the expose's erase instead of being wiped by it. Further size changes of the batch merge
// into the one resize; the batch's other events are kept back, in order, and delivered after it.
void SdlBackend::HandleRestOfBatch() {
  SDL_Event e;
  Event next;
  while (SDL_PollEvent(&e)) {
    if (Translate(&e, next) && next.kind != EventKind::kResize) held_events_.push_back(next);
  }
}

WaitResult SdlBackend::WaitEvent(uint64_t deadline_ms, Event& event) {
  if (!held_events_.empty()) {
    event = held_events_.front();
    held_events_.pop_front();
    return WaitResult::kEvent;
  }
  for (;;) {
    const uint64_t now = NowMs();
    SDL_Event e;
    int got;
    if (deadline_ms == kNoDeadline) {
      got = SDL_WaitEvent(&e);
    } else if (deadline_ms <= now) {
      got = SDL_PollEvent(&e);
    } else {
      got = SDL_WaitEventTimeout(&e,
                                 static_cast<int>(std::min<uint64_t>(deadline_ms - now, INT_MAX)));
    }
    if (got && Translate(&e, event)) {
      if (event.kind == EventKind::kResize) HandleRestOfBatch();
      return WaitResult::kEvent;
    }
    if (deadline_ms != kNoDeadline && NowMs() >= deadline_ms) return WaitResult::kDeadline;
    if (!got && deadline_ms == kNoDeadline) SDL_Delay(1);  // a failed wait: don't spin
  }
}

void SdlBackend::ShowErrorBox(const std::string& caption, const std::string& text) {
  // Without a display the box cannot show (the text is on standard error already): say why, in
  // the words of the window, rather than SDL's report of the helper programs it tries.
  if (const std::string why = StartVideo(); !why.empty()) {
    std::fprintf(stderr, "Cannot show the error box: %s\n", why.c_str());
    return;
  }
  const ErrorBoxGuard guard;
  if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, caption.c_str(), text.c_str(), window_) != 0) {
    std::string why = SDL_GetError();
    // Under Wayland SDL has the zenity program draw the box; say so, as its own report is terse.
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver && !std::strcmp(driver, "wayland"))
      why = "under Wayland the box needs zenity (" + why + ")";
    std::fprintf(stderr, "Cannot show the error box: %s\n", why.c_str());
  }
}
