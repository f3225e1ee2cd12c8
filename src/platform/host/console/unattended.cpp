// Unattended runs: a key script for each page, typed when the program waits
// on that page.
#include "platform/host/console/unattended.h"

#include "pages/shown.h"
#include "platform/host/console/screenread.h"
#include "platform/host/machine/cp437.h"

namespace host {
namespace {

std::string Utf8(const std::string& cp437) {
    std::string s;
    for (char c : cp437) s += Cp437ToUtf8(static_cast<uint8_t>(c));
    return s;
}

// Whether the status line (row 0) shows a page's status text.
bool StatusShows(const char* status) {
    return RowText(0).rfind(Shown(status), 0) == 0;
}

// Characters stand for themselves in a key script but the brace.
std::string Typed(const std::string& text) {
    std::string s;
    for (char c : text) s += c == '{' ? std::string("{{") : std::string(1, c);
    return s;
}

// The page's error row (row 21, columns 5-76).
std::string ErrorRow() {
    std::string s = RowText(21, 5, 76);
    size_t start = s.find_first_not_of(' ');
    return start == std::string::npos ? "" : s.substr(start);
}

} // namespace

bool TypableDirectory(const std::string& dir, std::string* error) {
    // An empty field would install into whatever directory is current, most
    // likely the one the release lies in (an unset variable, say).
    if (dir.find_first_not_of(' ') == std::string::npos) {
        *error = "--install-dir wants a directory, not an empty field";
        return false;
    }
    if (dir.size() > DirectoryFieldWidth) {
        *error = "--install-dir: the directory's field holds 56 characters, not " +
                 std::to_string(dir.size());
        return false;
    }
    for (char c : dir)
        if (c < ' ' || c > '~') {
            *error = "--install-dir: the directory's field takes only printable ASCII "
                     "characters, as DOS names do, not \"" +
                     dir + "\"";
            return false;
        }
    return true;
}

Page PageOnScreen() {
    if (StatusShows(WarningStatus)) return Page::Warning;
    if (StatusShows(ArchiveStatus)) return Page::ReleaseArchive;
    if (StatusShows(AgreementStatus)) return Page::Agreement;
    if (StatusShows(DirectoryStatus) || StatusShows(NotReadyStatus) ||
        StatusShows(WriteProtectedStatus))
        return Page::InstallDirectory;
    if (ScreenShows(TitlePrompt)) return Page::Title;
    return Page::Other;
}

std::string PageScript(Page page, const Answers& answers, bool archiveMissing) {
    switch (page) {
    case Page::Title: return "x";
    case Page::Agreement: return answers.agree ? "AGREE{Enter}" : "";
    case Page::ReleaseArchive:
        // F10 tests the archive where it is there; where it is not, the
        // page says so and Esc goes on without the test.
        return answers.noTest || archiveMissing ? "{Esc}" : "{F10}";
    case Page::Warning: return answers.installAnyway ? "{F10}" : "";
    case Page::InstallDirectory:
        // Del at the start of the field, as often as the field is wide,
        // empties it; then the directory and F10.
        if (!answers.installDirGiven) return "";
        return "{Del*" + std::to_string(DirectoryFieldWidth) + "}" + Typed(answers.installDir) +
               "{F10}";
    default: return "";
    }
}

std::string UnattendedScript(const Answers& answers) {
    std::string s;
    for (Page p : {Page::Title, Page::Agreement, Page::ReleaseArchive, Page::InstallDirectory})
        s += PageScript(p, answers);
    return s;
}

bool UnattendedKeySource::Stop(const std::string& question) {
    question_ = question;
    return false;
}

bool UnattendedKeySource::TypeKey() {
    Page page = PageOnScreen();
    if (page != page_) {
        page_ = page;
        archiveMissing_ = false;
        keys_.clear();
        next_ = 0;
        std::string error;
        if (!ParseKeyScript(PageScript(page, answers_), &keys_, &error)) return Stop(error);
    } else if (next_ == keys_.size() && page == Page::ReleaseArchive && !archiveMissing_ &&
               ErrorRow().find(ArchiveNotFound) != std::string::npos) {
        // F10 found no archive: go on without the test.
        archiveMissing_ = true;
        std::string error;
        if (!ParseKeyScript(PageScript(page, answers_, true), &keys_, &error)) return Stop(error);
        next_ = 0;
    }
    if (next_ < keys_.size()) {
        RingPush(keys_[next_++].word);
        return true;
    }
    // The page waits on, and no answer covers it.
    switch (page) {
    case Page::Agreement:
        return Stop("the installer asks you to accept its licence agreement (by typing AGREE); "
                    "--agree accepts it");
    case Page::Warning:
        return Stop("the release archive failed the integrity test, and the installer asks "
                    "whether to install anyway or to cancel; --install-anyway installs anyway, "
                    "--no-test skips the test");
    case Page::InstallDirectory:
        if (!answers_.installDirGiven)
            return Stop("the installer asks for the installation directory; --install-dir DIR "
                        "names it");
        if (!ErrorRow().empty()) return Stop("the installer says: " + Utf8(ErrorRow()));
        return Stop("the installation directory page did not take " + answers_.installDir);
    default: {
        std::string status = RowText(0);
        return Stop("the program waits for a key on a page that no option answers" +
                    (status.empty() ? std::string() : ": " + Utf8(status)));
    }
    }
}

} // namespace host
