// What the page tests share: a machine with the screen kit started, a key
// script that records the screen each time a page waits for a key, and the
// model of the 80 x 25 cells built from the layout of a page.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "installer/entry.h"
#include "platform/dos.h"
#include "platform/host/machine/machine.h"
#include "platform/kit.h"
#include "release/image.h"
#include "release/run.h"
#include "screen/cells.h"
#include "support/cells.h"
#include "support/fixture.h"
#include "support/keywords.h"
#include "support/pstr.h"

namespace pagetest {

// Physical attributes of a colour display.
enum : uint8_t { Plain = 7, Frame = 3, Highlight = 14, Inverse = 112 };

using namespace keyword;

// Types its keys one at a time, whenever the program waits for one, and
// records the screen and the cursor at each wait (also at the last one,
// when the script is used up and the machine throws KeysExhausted).
class KeyScript : public host::KeySource {
  public:
    struct Wait {
        Screen screen;
        Cursor cursor;
    };
    std::deque<uint16_t> keys;
    std::vector<Wait> waits;
    // Called at each wait after the screen was recorded, with its index.
    std::function<void(size_t)> onWait;
    // Called whenever the program is busy with anything but the keyboard.
    std::function<void()> onBusy;

    void Add(std::initializer_list<uint16_t> words) { keys.insert(keys.end(), words); }
    void Type(const std::string& text) {
        for (char c : text) keys.push_back(static_cast<uint8_t>(c));
    }
    bool TypeKey() override {
        waits.push_back({Screen::Actual(), CursorNow()});
        if (onWait) onWait(waits.size() - 1);
        if (keys.empty()) return false;
        host::RingPush(keys.front());
        keys.pop_front();
        return true;
    }
    void Busy() override {
        if (onBusy) onBusy();
    }
};

// A fresh machine with C: mapped, the screen kit started and the adapter
// detected as at start-up, the shared state of the installer as a run
// leaves it before the pages, and a key script in place.
class PageTest : public MachineTest {
  protected:
    void SetUp() override {
        MachineTest::SetUp();
        script.keys.clear();
        script.waits.clear();
        script.onWait = nullptr;
        script.onBusy = nullptr;
        StartScreen(false);
        PStrSet(ReleaseDirectory, "C:\\DL");
        InstallDirectory.len = 0;
        ReplacedBytes = 0;
        ReleaseImageSize = 1000;
        SetHeaderByte(0, '0');
        host::SetProgramPath("");
    }
    void TearDown() override {
        host::SetKeySource(nullptr);
        MachineTest::TearDown();
    }
    void StartScreen(bool mono) {
        host::ResetBios(mono);
        ScreenKitInit();
        DetectAdapter();
        host::SetKeySource(&script);
    }
    // Runs a page; the code it ends the program with, or -1 when it
    // returned, or -2 when it waited for a key after the script's end.
    int Run(const std::function<void()>& page) {
        try {
            page();
        } catch (const host::MachineExit& e) {
            return e.code;
        } catch (const host::KeysExhausted&) {
            return -2;
        }
        return -1;
    }
    // The cells of a cancelled run: the message in the top-left corner of a
    // cleared screen.
    void ExpectCancelled(int code) {
        EXPECT_EQ(code, 0);
        Screen s = Screen::Actual();
        EXPECT_EQ(s.Chars(0, 0, 33), "Tarnwick installation cancelled. ");
        EXPECT_FALSE(CursorNow().hidden);
    }
    void MakeHostDir(const std::string& rel) { std::filesystem::create_directories(HostFile(rel)); }
    // Sets a DOS attribute through the machine, as DOS would see it.
    void SetDosAttr(const std::string& dosPath, uint16_t attr) {
        ASSERT_GE(Int21SetAttr(dosPath.c_str(), attr), 0) << dosPath;
    }
    KeyScript script;
};

// The model of a framed page: the cleared screen in attribute 7, the
// product name, the version tag, the status line and the big box with its
// title, all as the page frame and the status line draw them.
inline Screen FramedPage(const std::string& title, const std::string& status) {
    Screen s = Screen::Blank(Plain);
    int col = 0;
    uint8_t attr = Frame;
    for (char c : status) {
        if (c == 1) {
            attr = attr == Frame ? Highlight : Frame;
            continue;
        }
        s.Text(0, col++, std::string(1, c), attr);
    }
    s.Text(0, 72, "Tarnwick", Plain).Text(1, 68, "1.50/Install", Plain);
    s.Text(2, 0, Edged('\xDA', '\xC4', 78, '\xBF'), Frame);
    for (int r = 3; r <= 22; ++r) s.Text(r, 0, Edged('\xB3', ' ', 78, '\xB3'), Frame);
    s.Text(23, 0, Edged('\xC0', '\xC4', 78, '\xD9'), Frame);
    s.Text(2, 1, title, Frame);
    return s;
}

// A single-line box with a title over its top border, in AttrFrame.
inline void Box(Screen& s, int row, int col, int rows, int width, const std::string& title) {
    s.Text(row, col, Edged('\xDA', '\xC4', width, '\xBF'), Frame);
    for (int r = 1; r <= rows; ++r) s.Text(row + r, col, Edged('\xB3', ' ', width, '\xB3'), Frame);
    s.Text(row + rows + 1, col, Edged('\xC0', '\xC4', width, '\xD9'), Frame);
    s.Text(row, col + 1, title, Frame);
}

// A text of the project's own words: its length and position are fixed, its
// wording is not. Checks that the actual screen has a visible first and
// last character there and blanks on both sides, then copies the text into
// the model in the expected attribute.
struct OwnText {
    int row, col, length;
    uint8_t attr;
};
inline void TakeOwnTexts(Screen& model, const Screen& actual, const std::vector<OwnText>& texts) {
    for (const OwnText& t : texts) {
        std::string text = actual.Chars(t.row, t.col, t.length);
        EXPECT_NE(text.front(), ' ') << "row " << t.row << " starts later than column " << t.col;
        EXPECT_NE(text.back(), ' ') << "row " << t.row << " is shorter than " << t.length;
        EXPECT_EQ(actual.Char(t.row, t.col - 1), ' ') << "row " << t.row << " starts earlier";
        EXPECT_EQ(actual.Char(t.row, t.col + t.length), ' ') << "row " << t.row << " is longer";
        model.Text(t.row, t.col, text, t.attr);
    }
}

inline std::string Fit(const std::string& s, size_t width) {
    return s.size() >= width ? s.substr(0, width) : s + std::string(width - s.size(), ' ');
}

} // namespace pagetest
