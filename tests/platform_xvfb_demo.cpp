// A small program on the SDL2 window system for the end-to-end test of the platform layer: it
// paints a known 256 x 256 picture stretched over the client area, reports its events on
// standard output, and exits with status 0 when its window closes.
//   platform_xvfb_demo            run until the window is closed
//   platform_xvfb_demo --bench N  also time N paints at 512 x 512 and print the mean
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "forms.h"
#include "sdl_backend.h"

namespace {

// Pixel (x, y) of the picture: red x, green y, blue their exclusive or.
TColor PictureColor(int x, int y) {
  return static_cast<TColor>(x) | static_cast<TColor>(y) << 8 | static_cast<TColor>(x ^ y) << 16;
}

class DemoForm : public TForm {
 public:
  DemoForm() {
    OnCreate = [this] {
      SetHeight(512);
      SetWidth(512);
      SetTop(10);
    };
    OnActivate = [this] {
      std::printf("activate\n");
      if (bitmap_) return;
      bitmap_ = std::make_unique<TBitmap>();
      bitmap_->SetWidth(256);
      bitmap_->SetHeight(256);
      for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x) bitmap_->Canvas()->SetPixel(x, y, PictureColor(x, y));
      SetCaption("Демо платформы");
      repaint_.SetInterval(100);
      repaint_.SetEnabled(true);
      Paint();
      if (bench_paints > 0)
        std::printf("paint: %.3f ms (%s)\n", Bench(bench_paints),
                    static_cast<SdlBackend&>(Application->backend()).RendererName().c_str());
    };
    repaint_.OnTimer = [this] { Paint(); };
    OnResize = [this] {
      std::printf("resize %dx%d\n", ClientWidth(), ClientHeight());
      Paint();
    };
    OnClick = [this] {
      std::printf("click\n");
      Paint();
    };
    OnKeyDown = [](uint16_t& key) { std::printf("down %d\n", key); };
    OnKeyUp = [](uint16_t& key) { std::printf("up %d\n", key); };
    OnClose = [] { std::printf("close\n"); };
  }

  void Paint() { Canvas()->StretchDraw({0, 0, ClientWidth(), ClientHeight()}, bitmap_.get()); }

  // Mean milliseconds of one paint of the whole client area.
  double Bench(int n) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i) {
      bitmap_->Canvas()->SetPixel(0, 0, static_cast<TColor>(i));
      Paint();
    }
    const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
    return took.count() / n;
  }

  static inline int bench_paints = 0;

 private:
  std::unique_ptr<TBitmap> bitmap_;
  TTimer repaint_;
};

DemoForm* demo_form = nullptr;

}  // namespace

int main(int argc, char** argv) {
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  if (argc == 3 && !std::strcmp(argv[1], "--bench")) DemoForm::bench_paints = std::atoi(argv[2]);
  SdlBackend backend;
  TApplication app(backend);
  SetThreadLocale(1049);
  app.Initialize();
  app.SetTitle("ПК RAVAD");
  app.CreateForm(demo_form);
  app.Run();
  return 0;
}
