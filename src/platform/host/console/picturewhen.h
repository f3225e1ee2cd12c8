// tw-150 --picture-when: the picture of the page that shows a text, taken
// once that page is complete.
#pragma once
#include <string>

#include "platform/host/console/screenread.h"
#include "platform/host/machine/machine.h"

namespace host {

// The key source of the run, watched for the page that shows a text, whose
// picture is taken once that page is complete: when the program waits for a
// key with the text on the screen. A page that never waits for one (the
// integrity test, the progress page) is complete when the program first
// turns from drawing to other work (a file, a child) while it shows the
// text; that picture is kept, and written when the text goes or the run
// ends without a wait.
class PictureWhen : public KeySource {
  public:
    // text in UTF-8, file the picture's.
    PictureWhen(KeySource* keys, const std::string& text, const std::string& file);
    bool TypeKey() override {
        Look(Moment::Waiting);
        return keys->TypeKey();
    }
    void Busy() override {
        Look(Moment::Drawing);
        keys->Busy();
    }
    void Working() override {
        Look(Moment::Working);
        keys->Working();
    }
    void Refresh() override { keys->Refresh(); }
    // The run has ended: the page kept, or the one still on the screen.
    void Finish() {
        if (!taken && kept) Take(complete);
        Look(Moment::Waiting);
    }
    bool Taken() const { return taken; }
    const std::string& Error() const { return error; }

  private:
    enum class Moment { Drawing, Working, Waiting };
    void Look(Moment moment);
    void Take(const ScreenState& screen);
    KeySource* keys;
    std::string text, file, error;
    bool taken = false, kept = false;
    ScreenState complete{};
};

} // namespace host
