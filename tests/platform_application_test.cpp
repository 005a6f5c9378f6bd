// The application object, the form and the scripted back end: window creation, the events of
// the message loop, painting through the form's canvas, and exceptions escaping handlers.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "forms.h"
#include "scripted_backend.h"

namespace {

// A form that logs its events, like a program's main window binding its handlers.
class LogForm : public TForm {
 public:
  // Every handler appends to log, so each test can compare the log with the exact order of events.
  // OnCreate asks for a 512x512 window at top 10, and the scripted window system replaces that
  // with its own placement (640x480 in the fixture), so the first resize logged is "resize
  // 640x480".
  LogForm() {
    OnCreate = [this] {
      log.push_back("create");
      SetHeight(512);
      SetWidth(512);
      SetTop(10);
    };
    OnActivate = [this] { log.push_back("activate"); };
    OnClick = [this] { log.push_back("click"); };
    OnResize = [this] {
      // The client size is read when the handler runs, so the text shows the size the window
      // system applied; for example, backend.Resize(300, 200) logs "resize 300x200".
      log.push_back("resize " + std::to_string(ClientWidth()) + "x" +
                    std::to_string(ClientHeight()));
    };
    OnKeyDown = [this](uint16_t& key) { log.push_back("down " + std::to_string(key)); };
    OnKeyUp = [this](uint16_t& key) { log.push_back("up " + std::to_string(key)); };
    OnClose = [this] { log.push_back("close"); };
  }
  std::vector<std::string> log;
};

using Log = std::vector<std::string>;

class ApplicationTest : public ::testing::Test {
 protected:
  // Each fixture case starts with the form already created and stored in form. The window is shown
  // only once the loop runs.
  ApplicationTest() {
    app.Initialize();
    app.SetTitle("ПК RAVAD");
    app.CreateForm(form);
  }
  // Members are constructed in declaration order, so backend exists before app is bound to it. The
  // three numbers come back as the form's client width 640, client height 480 and top 33, as the
  // create test shows.
  ScriptedBackend backend{640, 480, 33};
  TApplication app{backend};
  LogForm* form = nullptr;
};

// Notes what it saw while OnCreate ran.
struct Probe : TForm {
  // Inside OnCreate, Probe records whether CreateForm had already stored the new form in the
  // caller's pointer and whether the window existed yet. seen_window starts true, so a handler
  // that never ran could not pass the FALSE check.
  Probe() {
    OnCreate = [this] {
      seen_ref = ref == this;
      seen_window = static_cast<ScriptedBackend&>(Application->backend()).window_created();
      SetTop(10);
      SetWidth(512);
      SetHeight(512);
    };
  }
  // ref is static because CreateForm writes through a reference to it, and the handler compares
  // against it from inside the object.
  static inline Probe* ref = nullptr;
  bool seen_ref = false, seen_window = true;
};

TEST(ApplicationCreateTest, OnCreateRunsWithTheReferenceSetBeforeTheWindowExists) {
  ScriptedBackend backend(640, 480, 33);
  TApplication app(backend);
  // Constructing a TApplication sets the global Application pointer. The error box test shows it
  // back at null once the object is destroyed.
  EXPECT_EQ(Application, &app);
  app.SetTitle("ПК RAVAD");
  app.CreateForm(Probe::ref);
  ASSERT_NE(Probe::ref, nullptr);
  EXPECT_TRUE(Probe::ref->seen_ref);
  EXPECT_FALSE(Probe::ref->seen_window);
  EXPECT_EQ(app.MainForm(), Probe::ref);
  // The window is created after OnCreate with the position and size OnCreate set and the title set
  // beforehand, but it is not yet shown.
  ASSERT_TRUE(backend.window_created());
  EXPECT_FALSE(backend.window_shown());
  EXPECT_EQ(backend.window_request().top, 10);
  EXPECT_EQ(backend.window_request().width, 512);
  EXPECT_EQ(backend.window_request().height, 512);
  EXPECT_EQ(backend.title_at_window_creation(), "ПК RAVAD");
  // The window system's placement replaces what was asked for.
  EXPECT_EQ(Probe::ref->Top(), 33);
  EXPECT_EQ(Probe::ref->ClientWidth(), 640);
  EXPECT_EQ(Probe::ref->ClientHeight(), 480);
}

TEST_F(ApplicationTest, DeliversEventsInOrderAfterShowingTheWindow) {
  backend.Activate();
  backend.KeyDown(0x41);
  backend.KeyDown(0x41, true);  // auto-repeat: a key-down like any other
  backend.KeyUp(0x41);
  backend.Click();
  backend.Resize(300, 200);
  // Running for 0 ms drains the queued script. The window is shown before the queued events, which
  // are delivered in the order they were queued.
  backend.RunFor(app, 0);
  EXPECT_TRUE(backend.window_shown());
  EXPECT_EQ(form->log, (Log{"create", "resize 640x480", "activate", "down 65", "down 65", "up 65",
                            "click", "resize 300x200"}));
  EXPECT_EQ(backend.pending_events(), 0u);
  EXPECT_FALSE(app.Terminated());
}

TEST_F(ApplicationTest, RunReturnsWhenTheScriptIsExhaustedAndGoesOnWhenCalledAgain) {
  backend.RunFor(app, 250);
  // The scripted clock advances by the given milliseconds even with nothing queued. A later call
  // resumes the same loop, and the single "resize 640x480" shows the window is not shown a second
  // time.
  EXPECT_EQ(backend.now_ms(), 250u);
  backend.Click();
  backend.RunFor(app, 0);
  EXPECT_EQ(form->log, (Log{"create", "resize 640x480", "click"}));  // shown once only
}

TEST_F(ApplicationTest, CloseRunsOnCloseEndsTheLoopAndDropsLaterEvents) {
  // The click queued after Close never reaches the log, and a further run adds nothing.
  backend.Close();
  backend.Click();
  backend.RunFor(app, 0);
  EXPECT_TRUE(app.Terminated());
  EXPECT_TRUE(backend.window_destroyed());
  EXPECT_EQ(form->log.back(), "close");
  backend.RunFor(app, 100);
  EXPECT_EQ(form->log.back(), "close");
}

TEST_F(ApplicationTest, ExceptionsInHandlersAreShownWithTheTitleAndTheLoopGoesOn) {
  // For the std::exception, the box text is its what() string. The thrown int gives a box too,
  // checked only for its caption, and the loop still delivers the click.
  form->OnKeyDown = [](uint16_t& key) {
    if (key == 1) throw std::runtime_error("bad key");
    if (key == 2) throw 42;
  };
  backend.KeyDown(1);
  backend.KeyDown(2);
  backend.Click();
  backend.RunFor(app, 0);
  ASSERT_EQ(backend.error_boxes().size(), 2u);
  EXPECT_EQ(backend.error_boxes()[0].caption, "ПК RAVAD");
  EXPECT_EQ(backend.error_boxes()[0].text, "bad key");
  EXPECT_EQ(backend.error_boxes()[1].caption, "ПК RAVAD");
  EXPECT_EQ(form->log.back(), "click");
}

TEST_F(ApplicationTest, AnExceptionInOnCloseKeepsTheWindowOpen) {
  // Because OnClose throws, the close does not go through: Terminated stays false and the window
  // is not destroyed.
  form->OnClose = [] { throw std::runtime_error("not now"); };
  backend.Close();
  backend.RunFor(app, 0);
  EXPECT_FALSE(app.Terminated());
  EXPECT_FALSE(backend.window_destroyed());
  ASSERT_EQ(backend.error_boxes().size(), 1u);
  EXPECT_EQ(backend.error_boxes()[0].text, "not now");
}

TEST_F(ApplicationTest, AnExceptionInOnCreateIsShownAndTheWindowIsStillCreated) {
  ScriptedBackend other;
  TApplication app2(other);
  app2.SetTitle("T");
  struct Throwing : TForm {
    Throwing() {
      OnCreate = [] { throw std::runtime_error("create failed"); };
    }
  };
  Throwing* f = nullptr;
  // The exception from OnCreate is caught and shown, and the window is still created afterwards.
  app2.CreateForm(f);
  EXPECT_TRUE(other.window_created());
  ASSERT_EQ(other.error_boxes().size(), 1u);
  EXPECT_EQ(other.error_boxes()[0].text, "create failed");
}

TEST_F(ApplicationTest, CaptionsAreRecordedInOrderAndOnlyWhenTheyChange) {
  // Setting the same caption twice records it once: the back end's list holds only the changes.
  form->OnClick = [this] {
    form->SetCaption("Программа");
    form->SetCaption("Программа");
    form->SetCaption("Программа  (pause)");
  };
  EXPECT_EQ(form->Caption(), "");
  backend.Click();
  backend.RunFor(app, 0);
  EXPECT_EQ(backend.captions(), (Log{"Программа", "Программа  (pause)"}));
  EXPECT_EQ(backend.caption(), "Программа  (pause)");
}

TEST_F(ApplicationTest, StretchDrawRecordsTheClientAreaAfterEachPaint) {
  TBitmap bitmap;
  bitmap.SetWidth(2);
  bitmap.SetHeight(2);
  bitmap.Canvas()->SetPixel(1, 0, 0x0000FF);
  bitmap.Canvas()->SetPixel(0, 1, 0x00FF00);
  // The 2x2 bitmap is stretched over the 4x6 client area, so each source pixel covers a 2x3 block.
  // Blue at (1,0) fills x 2..3, y 0..2, and green at (0,1) fills x 0..1, y 3..5. The draw with no
  // bitmap adds no paint.
  form->OnClick = [&] {
    form->Canvas()->StretchDraw({0, 0, form->ClientWidth(), form->ClientHeight()}, &bitmap);
    form->Canvas()->StretchDraw({0, 0, 10, 10}, nullptr);  // draws nothing
  };
  backend.Resize(4, 6);
  backend.Click();
  backend.RunFor(app, 7);
  // Expose erases the live screen without telling the form, so screen() turns black while the
  // recorded frame keeps the drawing. That frame was painted at time 0, before the 7 ms elapsed.
  backend.Expose();  // the window system erases; the program is not told
  backend.RunFor(app, 0);
  ASSERT_EQ(backend.paint_count(), 1u);
  const auto& frame = backend.frames().back();
  EXPECT_EQ(frame.width, 4);
  EXPECT_EQ(frame.height, 6);
  EXPECT_EQ(frame.time_ms, 0u);
  EXPECT_EQ(frame.Pixel(1, 2), clBlack);
  EXPECT_EQ(frame.Pixel(2, 2), 0x0000FFu);
  EXPECT_EQ(frame.Pixel(3, 0), 0x0000FFu);
  EXPECT_EQ(frame.Pixel(0, 3), 0x00FF00u);
  EXPECT_EQ(frame.Pixel(3, 5), clBlack);
  EXPECT_EQ(backend.screen().Pixel(3, 0), clBlack);
}

TEST_F(ApplicationTest, KeepFramesBoundsTheRecordButCountsEveryPaint) {
  TBitmap bitmap;
  bitmap.SetWidth(1);
  bitmap.SetHeight(1);
  int n = 0;
  form->OnClick = [&] {
    // Each click writes its own number into the pixel, so frames can be told apart. With
    // KeepFrames(2) and five clicks, only the paints of clicks 4 and 5 remain, while paint_count
    // counts all five.
    bitmap.Canvas()->SetPixel(0, 0, static_cast<TColor>(++n));
    form->Canvas()->StretchDraw({0, 0, 2, 2}, &bitmap);
  };
  backend.KeepFrames(2);
  for (int i = 0; i < 5; ++i) backend.Click();
  backend.RunFor(app, 0);
  EXPECT_EQ(backend.paint_count(), 5u);
  ASSERT_EQ(backend.frames().size(), 2u);
  EXPECT_EQ(backend.frames()[0].Pixel(1, 1), 4u);
  EXPECT_EQ(backend.frames()[1].Pixel(1, 1), 5u);
}

TEST(FormWithoutWindowTest, PropertiesHoldWhatWasAskedAndDrawingDoesNothing) {
  // A form without a window keeps the sizes asked for, with ClientHeight equal to the requested
  // height, and drawing on its canvas does nothing.
  TForm form;
  form.SetWidth(512);
  form.SetHeight(300);
  form.SetTop(10);
  EXPECT_EQ(form.Width(), 512);
  EXPECT_EQ(form.ClientHeight(), 300);
  EXPECT_EQ(form.Top(), 10);
  TBitmap bitmap;
  bitmap.SetWidth(4);
  bitmap.SetHeight(4);
  form.Canvas()->StretchDraw({0, 0, 512, 300}, &bitmap);  // no window, no crash
}

TEST(BitmapTest, NewPixelsAreBlackAndResizingKeepsWhatStaysInside) {
  // Resizing keeps the pixels that lie inside both the old and the new size and fills new ones
  // with black. Pixels()[0] is the pixel at (0,0).
  TBitmap bitmap;
  EXPECT_EQ(bitmap.Width(), 0);
  bitmap.SetWidth(3);
  EXPECT_EQ(bitmap.Height(), 0);
  bitmap.SetHeight(2);
  bitmap.Canvas()->SetPixel(2, 1, 0x123456);
  bitmap.Canvas()->SetPixel(0, 0, 0xABCDEF);
  EXPECT_EQ(bitmap.Canvas()->GetPixel(1, 1), clBlack);
  bitmap.SetWidth(5);
  EXPECT_EQ(bitmap.Canvas()->GetPixel(2, 1), 0x123456u);
  EXPECT_EQ(bitmap.Canvas()->GetPixel(4, 1), clBlack);
  EXPECT_EQ(bitmap.Pixels()[0], 0xABCDEFu);
  bitmap.SetHeight(1);
  bitmap.SetWidth(1);
  EXPECT_EQ(bitmap.Canvas()->GetPixel(0, 0), 0xABCDEFu);
}

TEST(ErrorBoxTest, GoesThroughTheApplicationsBackEnd) {
  ScriptedBackend backend;
  {
    TApplication app(backend);
    // ShowErrorBox goes through the global Application's back end, so it needs a live
    // TApplication. After the scope ends, Application is null again.
    ShowErrorBox("Caption", "Text");
  }
  EXPECT_EQ(Application, nullptr);
  ASSERT_EQ(backend.error_boxes().size(), 1u);
  EXPECT_EQ(backend.error_boxes()[0].caption, "Caption");
  EXPECT_EQ(backend.error_boxes()[0].text, "Text");
}

TEST(ThreadLocaleTest, KeepsTheValue) {
  SetThreadLocale(1049);
  EXPECT_EQ(ThreadLocale(), 1049u);
}

}  // namespace
