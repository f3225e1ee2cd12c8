// Each release file checked as it is written against the verification
// record: the image changed on the disk after every check before the
// extraction (another program writing into it meanwhile) ends the run as a
// damaged release before the next file is written, and the installation is
// undone: the old version back as it was.
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>

#include "installer/entry.h"
#include "platform/host/console/keyscript.h"
#include "platform/host/machine/machine.h"
#include "support/fixture.h"
#include "support/image.h"

namespace {

using relimage::Bytes;

// The script's keys; once the first release file stands in C:\TW (the
// extraction under way), the bytes of entry 10 in the image are changed.
class ChangingKeys : public host::ScriptKeySource {
  public:
    ChangingKeys(const std::vector<host::ScriptKey>& keys, std::string trigger, std::string image,
                 long offset)
        : ScriptKeySource(keys), trigger(std::move(trigger)), image(std::move(image)),
          offset(offset) {}
    void Busy() override {
        struct stat st;
        if (!changed && stat(trigger.c_str(), &st) == 0) {
            std::fstream f(image, std::ios::binary | std::ios::in | std::ios::out);
            f.seekp(offset);
            f.write("XXXXXXXX", 8);
            changed = true;
        }
        ScriptKeySource::Busy();
    }
    bool changed = false;

  private:
    std::string trigger, image;
    long offset;
};

class ExtractCheck : public MachineTest {};

TEST_F(ExtractCheck, AnEntryChangedDuringTheExtractionStopsTheRunAndUndoesIt) {
    relimage::Files files;
    for (int i = 0; i < 19; ++i) files[i] = twtest::Pattern(i + 1, 3000 + 100 * i);
    Bytes image = relimage::Build(relimage::DefaultStub(), files, 11);
    ASSERT_TRUE(relimage::HasRecord(image));
    relimage::Header h = relimage::LayoutFor(files);
    WriteHostFile("DL/TW-150.EXE", twtest::AsString(image));
    // An old installation, fresh and upgrade alike: files that the run
    // sets aside and must put back.
    std::map<std::string, std::string> old = {
        {"KITONE.ZIP", "old kit"}, {"TWHELP.TXT", "old help"}, {"TW-USA.TXT", "old order form"}};
    for (const auto& [name, data] : old) WriteHostFile("TW/" + name, data);

    ASSERT_TRUE(host::SetStart("C:\\DL", nullptr));
    host::SetProgramPath("C:\\DL\\TW-150.EXE");
    std::vector<host::ScriptKey> keys;
    ASSERT_TRUE(host::ParseKeyScript(" AGREE{Enter}{Esc}C:\\TW{F10}", &keys, nullptr));
    ChangingKeys script(keys, HostFile("TW/TW.EXE"), HostFile("DL/TW-150.EXE"), h.offsets[9] + 100);
    host::SetKeySource(&script);
    int code = -1;
    try {
        InstallerMain();
    } catch (const host::MachineExit& e) {
        code = e.code;
    }
    host::SetKeySource(nullptr);
    EXPECT_TRUE(script.changed);
    EXPECT_EQ(code, 200);
    EXPECT_NE(host::ConsoleTextSincePlaced().find("Release file invalid"), std::string::npos)
        << host::ConsoleTextSincePlaced();
    // As it was: the old files, and nothing of the release or the run.
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(HostFile("TW")))
        names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"KITONE.ZIP", "TWHELP.TXT", "TW-USA.TXT"}));
    for (const auto& [name, data] : old) EXPECT_EQ(ReadHostFile("TW/" + name), data) << name;
}

} // namespace
