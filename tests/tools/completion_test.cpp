// The bash completion of the three programs, as bash runs it: the words
// typed so far (split as bash splits them, also at = and :) and what the
// completion offers for the last one.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/files.h"

namespace {

using twtest::Quote;

// Checks the completion scripts by playing bash's part: Complete writes a small script that
// sources one program's completion file, fills the COMP_ variables by hand, calls the completion
// function and prints COMPREPLY. The output comes back as a set, so neither the order of
// candidates nor a repeated one shows. One test compares that set with a table of typed lines, the
// other looks in it for the options that a program's --help prints.
class Completion : public twtest::TempDirTest {
  protected:
    // The table below expects exactly these names: another file starting with k or n, or another
    // entry starting with d, would change what several of its cases get.
    void SetUp() override {
        TempDirTest::SetUp();
        twtest::WriteFile(dir + "/keys.txt", "x");
        twtest::WriteFile(dir + "/TW-150.ZIP", "");
        twtest::WriteFile(dir + "/notes.txt", "");
        twtest::WriteFile(dir + "/drive/DL/TW-150.EXE", "");
    }

    // The candidates, one per line, for line as typed, split into words as
    // bash splits it (the last word is the one completed).
    std::set<std::string> Complete(const std::string& program, const std::string& line,
                                   const std::vector<std::string>& words) const {
        // Each word is quoted by itself, so that an empty last word still counts as an array
        // element: signzip, --check and "" make three, and COMP_CWORD becomes 2.
        std::string array;
        for (const std::string& w : words) {
            array += ' ';
            array += Quote(w);
        }
        std::string function = program == "tw-150" ? "_tw150" : "_" + program;
        // The steps are chained with &&, so a failed cd or source, or a completion function that
        // returns nonzero, ends the script with a nonzero code. The cursor stands at the end of
        // the line. With no candidates printf still prints one blank line, which the loop below
        // drops.
        std::string script =
            "cd " + Quote(dir) + " && source " + Quote(TW_SOURCE_DIR "/completion/" + program) +
            " && COMP_LINE=" + Quote(line) + " && COMP_POINT=${#COMP_LINE} && COMP_WORDS=(" +
            array + ") && COMP_CWORD=$((${#COMP_WORDS[@]} - 1)) && " + function +
            " && printf '%s\\n' \"${COMPREPLY[@]}\" && complete -p " + program;
        std::string out;
        twtest::WriteFile(dir + "/complete.sh", script + "\n");
        EXPECT_EQ(twtest::Shell("bash " + Quote(dir + "/complete.sh"), &out), 0) << out;
        std::set<std::string> got;
        std::istringstream in(out);
        // The whole line must match what complete -p prints. A registration with a further option,
        // such as -o nospace, would miss it and land among the candidates.
        std::string registered = "complete -F " + function + " " + program;
        bool found = false;
        for (std::string l; std::getline(in, l);) {
            if (l == registered)
                found = true;
            else if (!l.empty())
                got.insert(l);
        }
        EXPECT_TRUE(found) << "not registered: " << out;
        return got;
    }
};

TEST_F(Completion, OffersOptionsFilesAndValuesWhereTheyGo) {
    using Set = std::set<std::string>;
    // The words are split by hand and must agree with line, since nothing here derives one from
    // the other.
    struct Case {
        const char* program;
        const char* line;
        std::vector<std::string> words;
        Set want;
    };
    // A candidate replaces the last word only: after "C=" that word is "=", so the answer keeps it
    // as "=drive/", while after "C=d" it is plain "drive/".
    const Case cases[] = {
        {"tw-150",
         "tw-150 --no-",
         {"tw-150", "--no-"},
         Set{"--no-disk", "--no-dosbox", "--no-test"}},
        {"tw-150", "tw-150 --ag", {"tw-150", "--ag"}, Set{"--agree"}},
        {"tw-150",
         "tw-150 --install",
         {"tw-150", "--install"},
         Set{"--install-anyway", "--install-dir"}},
        {"tw-150", "tw-150 --cl", {"tw-150", "--cl"}, Set{"--cluster"}},
        {"tw-150", "tw-150 --keys-file k", {"tw-150", "--keys-file", "k"}, Set{"keys.txt"}},
        {"tw-150", "tw-150 --log n", {"tw-150", "--log", "n"}, Set{"notes.txt"}},
        // --screen=FILE: bash replaces only what follows the =.
        {"tw-150", "tw-150 --screen=k", {"tw-150", "--screen", "=", "k"}, Set{"keys.txt"}},
        // --drive C=DIR: directories behind the letter.
        {"tw-150", "tw-150 --drive C=d", {"tw-150", "--drive", "C", "=", "d"}, Set{"drive/"}},
        {"tw-150", "tw-150 --drive C=", {"tw-150", "--drive", "C", "="}, Set{"=drive/"}},
        {"tw-150", "tw-150 --drive ", {"tw-150", "--drive", ""}, Set{"C=", "D=", "E="}},
        {"tw-150", "tw-150 --keys x", {"tw-150", "--keys", "x"}, Set{}},
        // The release image as a plain argument, --demo's directory.
        {"tw-150", "tw-150 --mono k", {"tw-150", "--mono", "k"}, Set{"keys.txt"}},
        {"tw-150", "tw-150 --demo d", {"tw-150", "--demo", "d"}, Set{"drive/"}},
        {"mkrelease", "mkrelease --l", {"mkrelease", "--l"}, Set{"--list"}},
        {"mkrelease", "mkrelease --program k", {"mkrelease", "--program", "k"}, Set{"keys.txt"}},
        {"mkrelease", "mkrelease d", {"mkrelease", "d"}, Set{"drive"}},
        {"signzip", "signzip --c", {"signzip", "--c"}, Set{"--check"}},
        // The archive: ZIP files and directories, not other files.
        {"signzip", "signzip --check ", {"signzip", "--check", ""}, Set{"TW-150.ZIP", "drive"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Complete(c.program, c.line, c.words), c.want);
    }
}

TEST_F(Completion, OffersEveryOptionOfTheProgramsHelp) {
    for (std::string program : {"tw-150", "mkrelease", "signzip"}) {
        SCOPED_TRACE(program);
        std::string help;
        twtest::Shell(Quote(TW_BUILD_DIR "/" + program) + " --help", &help);
        // The bare "--" asks for all long options at once. Only one direction is checked: an
        // option offered but absent from --help passes.
        std::set<std::string> offered = Complete(program, program + " --", {program, "--"});
        // A match ends at the first character outside the class, so "--screen=FILE" yields
        // "--screen".
        std::regex option(R"(--[a-z][a-z0-9-]*)");
        int options = 0;
        for (std::sregex_iterator m(help.begin(), help.end(), option), end; m != end; ++m) {
            ++options;
            EXPECT_EQ(offered.count(m->str()), 1u) << m->str() << " is in --help, not offered";
        }
        // Without this, a program that failed to start would pass with no options to look up.
        // Repeated mentions count too.
        EXPECT_GT(options, 2) << help;
    }
}

} // namespace
