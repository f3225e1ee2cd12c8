// tw-150 --picture-when.
#include "platform/host/console/picturewhen.h"

#include "platform/host/console/picture.h"
#include "platform/host/machine/cp437.h"

namespace host {

PictureWhen::PictureWhen(KeySource* keys, const std::string& text, const std::string& file)
    : keys(keys), file(file) {
    for (size_t pos = 0; pos < text.size();) {
        int b = UnicodeToCp437(NextUtf8(text, &pos));
        // The parameter hides the member, hence this->; a character without a code page 437 byte
        // becomes '?'.
        this->text += static_cast<char>(b < 0 ? '?' : b);
    }
}

void PictureWhen::Look(Moment moment) {
    if (taken) return;
    bool shows = ScreenShows(text);
    if (shows && moment == Moment::Waiting) {
        Take(CaptureScreen());
    } else if (shows && moment == Moment::Working && !kept) {
        // Later Working calls leave this first copy alone, but a wait with the text still showing
        // captures afresh.
        kept = true;
        complete = CaptureScreen();
    } else if (!shows && kept) {
        // The text has already gone, so a new capture would miss its page.
        Take(complete);
    }
}
void PictureWhen::Take(const ScreenState& screen) {
    // Set even if writing fails, so Look never tries again.
    taken = true;
    if (!WritePicture(file, screen, &error)) error = "--picture: " + error;
}

} // namespace host
