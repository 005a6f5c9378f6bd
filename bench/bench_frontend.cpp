// Speed of the screen refresh and of the emulation tick: a full redraw, a typical partial redraw,
// one running tick of a program that draws and scans the keyboard (all without a window), and the
// present of the stretched screen on its own.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "backend.h"
#include "color_table.h"
#include "forms.h"
#include "machine_image.h"
#include "machine_state.h"
#include "main_form.h"
#include "memory_map.h"
#include "screen.h"
#include "sdl_backend.h"

namespace {

// A window system with no window: paints cost nothing, so the figures are the front end's own.
class NullBackend : public Backend {
 public:
  void SetApplicationTitle(const std::string&) override {}
  void SetApplicationIcon(const TIcon&) override {}
  void CreateMainWindow(const WindowRequest&) override {}
  void ShowMainWindow() override {}
  void DestroyMainWindow() override {}
  void SetWindowCaption(const std::string&) override {}
  void SetWindowIcon(const TIcon&) override {}
  void SetWindowTop(int) override {}
  void SetWindowSize(int, int) override {}
  int WindowTop() const override { return 0; }
  int WindowWidth() const override { return 512; }
  int WindowHeight() const override { return 512; }
  int ClientWidth() const override { return 512; }
  int ClientHeight() const override { return 512; }
  void StretchDraw(const TRect&, const TColor* pixels, int, int) override {
    benchmark::DoNotOptimize(pixels);
    ++paints;
  }
  uint64_t NowMs() override { return 0; }
  WaitResult WaitEvent(uint64_t, Event&) override { return WaitResult::kStop; }
  void ShowErrorBox(const std::string&, const std::string&) override {}
  int64_t paints = 0;
};

// The main window with its screen bitmap, as after the first activation.
struct Window {
  NullBackend backend;
  TApplication application{backend};
  Window() {
    static bool colors_built = false;
    if (!colors_built) BuildColorTable();
    colors_built = true;
    application.CreateForm(MainFormEmu);
    FirstActivation = 1;
    MainFormEmu->FormActivate();
  }
  ~Window() {
    delete ScreenBitmap;
    ScreenBitmap = nullptr;
    MainFormEmu = nullptr;
  }
};

void FillVideo(uint8_t seed) {
  for (int o = 0; o < kVideoSize; ++o) video[o] = static_cast<uint8_t>(o * 37 + seed);
}

void BM_FullRedraw(benchmark::State& state) {
  Window window;
  FillVideo(1);
  ports[0xC1] = 0x0F;
  for (auto _ : state) {
    RedrawAllPending = 1;
    RefreshScreen();
  }
  state.SetItemsProcessed(state.iterations() * kVideoSize);
}
BENCHMARK(BM_FullRedraw);

// A sprite-sized change: 16 rows of 4 bytes, the range between them compared byte by byte.
void BM_PartialRedraw(benchmark::State& state) {
  Window window;
  FillVideo(1);
  RedrawAllPending = 1;
  RefreshScreen();
  for (auto _ : state) {
    for (uint32_t row = 0; row < 16; ++row) {
      for (uint32_t b = 0; b < 4; ++b) {
        const uint32_t o = (100 + row) * 64 + 30 + b;
        video[o] ^= 0xFF;
        VideoDirty = 1;
        if (o < DirtyLow) DirtyLow = o;
        if (o > DirtyHigh) DirtyHigh = o;
      }
    }
    RefreshScreen();
  }
}
BENCHMARK(BM_PartialRedraw);

// Draws keyboard-dependent bytes over the whole video RAM in a loop:
//   8000 LXI SP,B000 / LXI H,4000 / MVI C,0
//   8008 XRA A / OUT D0 / IN D1 / ADD C / MOV M,A / INX H / INR C / MOV A,H / CPI 80 / JNZ 8008
//   8017 LXI H,4000 / INR C / JMP 8008
// The extra INR C per pass makes every pass change every byte it writes.
constexpr uint8_t kDrawAndScan[] = {
    0x31, 0x00, 0xB0, 0x21, 0x00, 0x40, 0x0E, 0x00, 0xAF, 0xD3, 0xD0, 0xDB, 0xD1, 0x81, 0x77,
    0x23, 0x0C, 0x7C, 0xFE, 0x80, 0xC2, 0x08, 0x80, 0x21, 0x00, 0x40, 0x0C, 0xC3, 0x08, 0x80,
};

void BM_RunningTick(benchmark::State& state) {
  Window window;
  ResetComp();
  std::memcpy(&memory[0x8000], kDrawAndScan, sizeof kDrawAndScan);
  ports[0xC2] = 0;  // video window in
  r_PC = 0x8000;
  Paused = 0;
  CycleBudget = CyclesPerTick;
  MainFormEmu->TimerMainTimer();  // the full redraw the reset asked for
  window.backend.paints = 0;
  for (auto _ : state) MainFormEmu->TimerMainTimer();
  // Every tick draws: the program rewrites about a thousand video bytes per slice.
  state.counters["paints_per_tick"] =
      static_cast<double>(window.backend.paints) / static_cast<double>(state.iterations());
  if (r_PC < 0x8008 || r_PC >= 0x8000 + static_cast<int32_t>(sizeof kDrawAndScan))
    state.SkipWithError("the program left its loop");
}
BENCHMARK(BM_RunningTick);

// The present on its own: the stretched screen onto a real 512 x 512 window. Needs a display
// (run under Xvfb for a software figure); registered only when there is one.
void BM_Present(benchmark::State& state) {
  SdlBackend backend;
  WindowRequest request;
  request.width = request.height = 512;
  backend.CreateMainWindow(request);
  backend.ShowMainWindow();
  std::vector<TColor> screen(256 * 256);
  for (size_t i = 0; i < screen.size(); ++i) screen[i] = (i * 2654435761u) & 0xFFFFFF;
  const TRect client{0, 0, backend.ClientWidth(), backend.ClientHeight()};
  for (auto _ : state) backend.StretchDraw(client, screen.data(), 256, 256);
  state.counters["client_pixels"] = static_cast<double>(client.Right) * client.Bottom;
  backend.DestroyMainWindow();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (std::getenv("DISPLAY") != nullptr) benchmark::RegisterBenchmark("BM_Present", BM_Present);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
