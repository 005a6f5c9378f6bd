// A main window on the scripted window system, with the machine, the screen-update state and the
// window's own state back at their start values for every test.
#pragma once

#include <gtest/gtest.h>

#include <cstring>

#include "backend.h"
#include "color_table.h"
#include "forms.h"
#include "key_layout.h"
#include "keyboard_matrix.h"
#include "machine_image.h"
#include "machine_reset.h"
#include "machine_state.h"
#include "main_form.h"
#include "memory_map.h"
#include "screen.h"
#include "scripted_backend.h"

inline void ResetFrontendAndMachine() {
  ZeroMachineState();
  ReleaseAllKeys();  // and forget the presses of the last test
  ResetScreenUpdateState();
  Paused = 0;
  TicksSinceRepaint = 0;
  FlashPhase = 0;
  FirstActivation = 0;
  delete ScreenBitmap;
  ScreenBitmap = nullptr;
  MainFormEmu = nullptr;
}

class WindowTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    BuildColorTable();
    InitKeyTables();  // no key layout file where the tests run: the built-in tables
  }

  explicit WindowTest(int client_width = 256, int client_height = 256)
      : backend(client_width, client_height) {
    ResetFrontendAndMachine();
    ResetComp();  // flag table, registers from the zero register block, full redraw requested
    app.CreateForm(MainFormEmu);
  }
  ~WindowTest() override { ResetFrontendAndMachine(); }

  // Shows the window and delivers its first activation, at time 0.
  void Activate() {
    backend.Activate();
    backend.RunFor(app, 0);
  }

  // Memory from 0 holds NOPs (4 T-states each) up to a JMP 0 at 0xBFFD and the video window is
  // out, so the T-states a call of the interpreter ran (below 196,596) are 4 times the distance
  // PC moved.
  void RunNops() {
    ports[0xC2] = kVideoWindowOutBit;
    std::memset(memory, 0x00, 0xC000);
    memory[0xBFFD] = 0xC3;
    r_PC = 0;
  }
  int32_t TakeTStatesRun() {
    const int32_t t = 4 * r_PC;
    r_PC = 0;
    return t;
  }

  ScriptedBackend backend;
  TApplication app{backend};
};
