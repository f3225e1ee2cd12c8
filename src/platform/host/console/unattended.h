// Unattended runs: the pages answered for the user (--agree, --install-dir,
// --no-test, --install-anyway). Each page that an answer covers gets the
// key script a user would type there; a page that no answer covers ends the
// run, saying what the installer asks and which option answers it.
#pragma once
#include <string>
#include <vector>

#include "platform/host/console/keyscript.h"
#include "platform/host/machine/machine.h"

namespace host {

// The width of the installation directory's field: the most characters
// --install-dir can type.
constexpr size_t DirectoryFieldWidth = 56;

struct Answers {
    bool agree = false; // type AGREE on the agreement page
    bool installDirGiven = false;
    std::string installDir;     // typed into the cleared field, then F10
    bool noTest = false;        // Esc on the release-archive page: no integrity test
    bool installAnyway = false; // F10 on the integrity warning
};

// Whether dir can be typed into the installation directory's field: not
// blank, at most 56 printable ASCII characters (the field takes no others).
// False with a reason otherwise.
bool TypableDirectory(const std::string& dir, std::string* error);

// The pages that wait for keys, told apart by what the screen shows.
enum class Page { None, Title, Agreement, ReleaseArchive, Warning, InstallDirectory, Other };
Page PageOnScreen();

// The key script for a page; "" where no answer covers it. archiveMissing:
// the release-archive page showed that the archive is not there.
std::string PageScript(Page page, const Answers& answers, bool archiveMissing = false);

// The key script a run with these answers types, page by page, when the
// archive is there and passes its test: the same as --keys with it.
std::string UnattendedScript(const Answers& answers);

// Types each page's script when the program waits on that page. Once a
// page's script is used up and the page still waits (the directory cannot
// be made, say), or on a page no answer covers, TypeKey returns false and
// Question() says why.
class UnattendedKeySource : public KeySource {
  public:
    explicit UnattendedKeySource(Answers answers) : answers_(std::move(answers)) {}
    bool TypeKey() override;
    const std::string& Question() const { return question_; }

  private:
    bool Stop(const std::string& question);
    Answers answers_;
    Page page_ = Page::None;
    bool archiveMissing_ = false;
    std::vector<ScriptKey> keys_;
    size_t next_ = 0;
    std::string question_;
};

} // namespace host
