// A fresh BIOS and screen kit for each screen test, with the model of the
// 80 x 25 cells and the PString helpers the tests compare with.
#pragma once
#include <gtest/gtest.h>

#include "platform/host/machine/machine.h"
#include "platform/kit.h"
#include "screen/cells.h"
#include "support/cells.h"
#include "support/fixture.h"
#include "support/pstr.h"

// A fresh machine with a blank screen in attribute 7, the kit started and
// the adapter detected, as at start-up.
class ScreenTest : public MachineTest {
  protected:
    // Starts again on a colour or a monochrome display.
    void Start(bool mono) {
        host::ResetBios(mono);
        ScreenKitInit();
        DetectAdapter();
    }
    void SetUp() override {
        MachineTest::SetUp();
        Start(false);
    }
    // A screen of dots, so that every blank a test writes shows.
    Screen Dots() {
        Screen s = Screen::Filled('.', 0x1E);
        s.Load();
        return s;
    }
};
