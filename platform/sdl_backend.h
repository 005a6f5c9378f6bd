// The window system of the program: one SDL2 window, shown through a streaming texture.
#pragma once

#include <deque>
#include <string>

#include "backend.h"
#include "keycodes.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

class SdlBackend : public Backend {
 public:
  SdlBackend();
  ~SdlBackend() override;
  SdlBackend(const SdlBackend&) = delete;
  SdlBackend& operator=(const SdlBackend&) = delete;

  void SetApplicationTitle(const std::string& utf8) override;
  void SetApplicationIcon(const TIcon& icon) override;
  // Starts the video subsystem. With no display it says so on standard error and ends the
  // process with exit status 1, rather than run invisibly on an off-screen driver.
  void CreateMainWindow(const WindowRequest& request) override;
  void ShowMainWindow() override;
  void DestroyMainWindow() override;
  void SetWindowCaption(const std::string& utf8) override;
  void SetWindowIcon(const TIcon& icon) override;
  void SetWindowTop(int top) override;
  void SetWindowSize(int width, int height) override;
  int WindowTop() const override;
  int WindowWidth() const override;
  int WindowHeight() const override;
  int ClientWidth() const override;
  int ClientHeight() const override;
  void StretchDraw(const TRect& r, const TColor* pixels, int w, int h) override;
  uint64_t NowMs() override;
  WaitResult WaitEvent(uint64_t deadline_ms, Event& event) override;
  void ShowErrorBox(const std::string& caption, const std::string& text) override;

  // The SDL renderer in use ("software", "opengl", ...), once the window exists.
  std::string RendererName() const;

 private:
  void Clear();  // the black background over the whole client area
  bool Translate(const void* sdl_event, Event& event);
  std::string StartVideo();
  void HandleRestOfBatch();

  std::string app_title_;
  TIcon app_icon_;
  bool video_ = false;
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* texture_ = nullptr;
  int texture_w_ = 0, texture_h_ = 0;
  HeldKeyCodes held_keys_;
  std::deque<Event> held_events_;  // delivered before any new event
};
