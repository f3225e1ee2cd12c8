// A known difference of DOSBox's own shell: it drops the blank that stands
// in front of a redirection, so that "TW EXPORT TARNWICK.AUT >NUL" gives TW
// the tail " EXPORT TARNWICK.AUT", where FreeDOS's shell and the machine's
// interpreter pass " EXPORT TARNWICK.AUT " (tests/freedos/shell_tail_test.cpp).
// The comparisons with DOSBox do not depend on it: CALLREC records a tail
// without the blanks around it. TAILSAVE.COM keeps the tail as its PSP holds
// it (count, bytes, CR) in TAIL.TXT.
#include "dosbox/dosbox_env.h"

namespace {

using ShellTailInDosbox = DosboxTest;

TEST_F(ShellTailInDosbox, TheBlankInFrontOfARedirectionIsDropped) {
    const std::string tailsave = ReadFile(std::string(TW_DOS_PROGRAMS) + "/TAILSAVE.COM");
    ASSERT_FALSE(tailsave.empty());
    WriteFile(c / "TW.COM", tailsave);
    struct Case {
        const char* line;
        std::string tail;
    } cases[] = {
        {"TW EXPORT TARNWICK.AUT >NUL", std::string("\x14 EXPORT TARNWICK.AUT\r")},
        {"TW EXPORT TARNWICK.AUT", std::string("\x14 EXPORT TARNWICK.AUT\r")},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.line);
        std::filesystem::remove(c / "TAIL.TXT");
        DosboxResult r = RunInDosbox(Options("C:\\", k.line));
        ASSERT_TRUE(r.finished) << r.error;
        EXPECT_EQ(ReadFile(c / "TAIL.TXT"), k.tail);
    }
}

} // namespace
