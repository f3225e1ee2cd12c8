// cmake --install of this build into a prefix of the test's own: the three
// programs run from there, stripped, each has a gzipped manual page that man
// renders without a warning, that names every option of the program's
// --help and whose first example runs as written; the README's pictures lie
// where its links point; cpack makes a Debian package of what it installs,
// with the copyright file made from LICENSE, and lintian finds nothing in
// it.
#include <gtest/gtest.h>

#include <regex>
#include <set>
#include <string>
#include <vector>

#include "support/files.h"

namespace {

using twtest::Quote;
using twtest::Shell;

const char* const Programs[] = {"tw-150", "mkrelease", "signzip"};

class Installed : public twtest::TempDirTest {
  protected:
    void SetUp() override {
        TempDirTest::SetUp();
        prefix = dir + "/prefix";
        std::string log;
        ASSERT_EQ(Shell(Quote(TW_CMAKE_COMMAND) + " --install " + Quote(TW_BUILD_DIR) +
                            " --strip --prefix " + Quote(prefix),
                        &log),
                  0)
            << log;
    }

    std::string Bin(const std::string& program) const { return prefix + "/bin/" + program; }
    std::string Page(const std::string& program) const {
        return prefix + "/share/man/man1/" + program + ".1.gz";
    }
    // The roff source of the installed (gzipped) manual page.
    std::string PageSource(const std::string& program) const {
        std::string source;
        EXPECT_EQ(Shell("gzip -dc " + Quote(Page(program)), &source), 0) << source;
        return source;
    }

    // Runs a command line in the test's directory with the installed
    // programs first on PATH: the exit code, standard output and standard
    // error apart.
    int Run(const std::string& command, std::string* out, std::string* err = nullptr) const {
        std::string errFile = dir + "/stderr.txt";
        // TW_BUILD: the examples' demo/make-release.sh takes this build's
        // demo programs.
        int code = Shell("cd " + Quote(dir) + " && (PATH=" + Quote(prefix + "/bin") +
                             ":\"$PATH\" TW_BUILD=" + Quote(TW_BUILD_DIR) +
                             " MANPAGER=cat PAGER=cat MANWIDTH=80 " + command + " 2>" +
                             Quote(errFile) + ")",
                         out);
        if (err) *err = twtest::ReadFile(errFile);
        return code;
    }

    std::string prefix;
};

// The roff source of a manual page as text: escaped minus signs, backslashes
// and quotes as they print, font changes left out.
std::string RoffText(const std::string& source) {
    std::string text = std::regex_replace(source, std::regex(R"(\\f[BIRP])"), "");
    text = std::regex_replace(text, std::regex(R"(\\-)"), "-");
    text = std::regex_replace(text, std::regex(R"(\\\(aq)"), "'");
    return std::regex_replace(text, std::regex(R"(\\e)"), "\\");
}

// The lines between the page's first .EX and .EE, as text.
std::string FirstExample(const std::string& source) {
    size_t begin = source.find("\n.EX\n"), end = source.find("\n.EE\n");
    if (begin == std::string::npos || end == std::string::npos || end < begin) return "";
    return RoffText(source.substr(begin + 5, end - begin - 4));
}

TEST_F(Installed, ProgramsRunFromThePrefix) {
    std::string out, err;
    EXPECT_EQ(Run(Quote(Bin("tw-150")) + " --version", &out, &err), 0) << err;
    EXPECT_EQ(out, "tw-150 " TW_VERSION "\n");
    EXPECT_EQ(Run(Quote(Bin("signzip")) + " --version", &out, &err), 0) << err;
    EXPECT_EQ(out, "signzip " TW_VERSION "\n");
    EXPECT_EQ(Run(Quote(Bin("mkrelease")) + " --version", &out, &err), 0) << err;
    EXPECT_EQ(out, "mkrelease " TW_VERSION "\n");

#ifdef TW_DOS_PROGRAM
    // The installed DOS program is one that mkrelease takes.
    std::string dos = prefix + "/share/tw150/TW-150-DOS.EXE";
    EXPECT_EQ(twtest::ReadFile(dos), twtest::ReadFile(TW_BUILD_DIR "/TW-150-DOS.EXE"));
    ASSERT_EQ(twtest::MakeDemoRelease(dir + "/rel", &out), 0) << out;
    EXPECT_EQ(Run("mkrelease --program " + Quote(dos) + " rel TW-150.EXE", &out, &err), 0) << err;
    EXPECT_EQ(Run("mkrelease --list TW-150.EXE", &out, &err), 0) << out << err;
    // Without --program the installed mkrelease puts the DOS program
    // installed beside it in front: the same image, byte for byte.
    EXPECT_EQ(Run("mkrelease rel DEFAULT.EXE", &out, &err), 0) << err;
    EXPECT_EQ(twtest::ReadFile(dir + "/DEFAULT.EXE"), twtest::ReadFile(dir + "/TW-150.EXE"));
#endif
}

TEST_F(Installed, ManualPagesRenderWithoutWarnings) {
    if (Shell("command -v man >/dev/null && command -v lexgrog >/dev/null") != 0)
        GTEST_SKIP() << "man-db is not installed (scripts/deps.sh installs it)";
    for (std::string program : Programs) {
        SCOPED_TRACE(program);
        std::string out, err;
        EXPECT_EQ(Run("man --warnings -l " + Quote(Page(program)), &out, &err), 0);
        EXPECT_EQ(err, "");
        EXPECT_NE(out.find(program + " - "), std::string::npos) << out; // NAME
        EXPECT_NE(out.find("SYNOPSIS"), std::string::npos) << out;
        EXPECT_NE(out.find("EXIT STATUS"), std::string::npos) << out;
        EXPECT_NE(out.find("tw-150 " TW_VERSION), std::string::npos) << "version in the footer";
        // lexgrog finds the whatis line that mandb would index.
        EXPECT_EQ(Run("lexgrog " + Quote(Page(program)), &out, &err), 0) << err;
        EXPECT_NE(out.find(": \"" + program + " - "), std::string::npos) << out;
    }
}

TEST_F(Installed, ManualPagesNameEveryOptionOfTheProgramsHelp) {
    for (std::string program : Programs) {
        SCOPED_TRACE(program);
        std::string help, err;
        Run(Quote(Bin(program)) + " --help", &help, &err); // mkrelease: usage on stderr, exit 2
        help += err;
        std::string page = RoffText(PageSource(program));
        ASSERT_NE(page, "");
        std::set<std::string> options;
        std::regex option(R"(--[a-z][a-z0-9-]*)");
        for (std::sregex_iterator m(help.begin(), help.end(), option), end; m != end; ++m)
            options.insert(m->str());
        EXPECT_FALSE(options.empty()) << help;
        for (const std::string& o : options)
            EXPECT_NE(page.find(o), std::string::npos)
                << program << ".1 does not describe " << o << ", which --help lists";
    }
}

TEST_F(Installed, FirstExampleOfEachManualPageRunsAsWritten) {
    // The examples work below /tmp and with the source tree's demo/: here
    // they work below the test's directory, which links demo/.
    ASSERT_EQ(Shell("ln -s " + Quote(TW_SOURCE_DIR "/demo") + " " + Quote(dir + "/demo")), 0);
    for (std::string program : Programs) {
        SCOPED_TRACE(program);
        std::string example = FirstExample(PageSource(program));
        ASSERT_NE(example, "");
        example = std::regex_replace(example, std::regex("/tmp/"), dir + "/");
        twtest::WriteFile(dir + "/example.sh", example);
        std::string out, err;
        EXPECT_EQ(Run("sh -e example.sh", &out, &err), 0) << example << out << err;
    }
    // tw-150's installed the release into C:\TW and left the final screen;
    // signzip's signed the archive beside the release.
    EXPECT_NE(twtest::ReadFile(dir + "/c/TW/TW.EXE"), "");
    EXPECT_NE(twtest::ReadFile(dir + "/final.txt").find("keys: {T:00}{W:00}{Enter:00}"),
              std::string::npos);
    std::string out;
    EXPECT_EQ(Run("signzip --check c/DL/TW-150.ZIP", &out), 0) << out;
}

TEST_F(Installed, CpackMakesADebianPackageOfTheSame) {
    // The project's package settings over the prefix that cmake --install
    // filled: cpack's own install step would first build the build
    // directory, under the running tests.
    std::string log;
    ASSERT_EQ(Shell("cd " + Quote(dir) + " && " + Quote(TW_CPACK_COMMAND) + " -G DEB --config " +
                        Quote(TW_BUILD_DIR "/CPackConfig.cmake") + " -B " + Quote(dir + "/deb") +
                        " -D CPACK_INSTALL_CMAKE_PROJECTS= -D " +
                        Quote("CPACK_INSTALLED_DIRECTORIES=" + prefix + ";/usr"),
                    &log),
              0)
        << log;
    std::string deb = dir + "/deb/tw-150_" TW_VERSION "_*.deb";
    std::string files, depends;
    ASSERT_EQ(Shell("dpkg-deb -c " + deb, &files), 0) << files;
    std::vector<std::string> wanted = {
        "./usr/share/doc/tw-150/README.md", "./usr/share/doc/tw-150/changelog.gz",
        "./usr/share/doc/tw-150/copyright", "./usr/share/doc/tw-150/docs/pictures/title.png"};
    for (std::string program : Programs) {
        wanted.push_back("./usr/bin/" + program);
        wanted.push_back("./usr/share/man/man1/" + program + ".1.gz");
        wanted.push_back("./usr/share/bash-completion/completions/" + program);
    }
#ifdef TW_DOS_PROGRAM
    wanted.push_back("./usr/share/tw150/TW-150-DOS.EXE");
#endif
    wanted.push_back("./usr/share/tw150/demo/TW-150.EXE");
    wanted.push_back("./usr/share/tw150/demo/TW-150.ZIP");
    for (const std::string& f : wanted) EXPECT_NE(files.find(f + "\n"), std::string::npos) << f;
    ASSERT_EQ(Shell("dpkg-deb -f " + deb + " Depends", &depends), 0) << depends;
    for (const char* library : {"libncursesw6", "libzip4", "libstdc++6", "libc6"})
        EXPECT_NE(depends.find(library), std::string::npos) << depends;
    // DOSBox runs the DOS programs, bubblewrap shuts them in, console-data
    // has the picture's font.
    std::string recommends;
    ASSERT_EQ(Shell("dpkg-deb -f " + deb + " Recommends", &recommends), 0) << recommends;
    EXPECT_EQ(recommends, "dosbox, bubblewrap, console-data\n");

    if (Shell("command -v lintian >/dev/null") != 0)
        GTEST_SKIP() << "lintian is not installed (scripts/deps.sh installs it)";
    // Errors and warnings fail (the informational tags do not).
    std::string report;
    int code = Shell("lintian --fail-on error,warning " + deb, &report);
    report = std::regex_replace(report, std::regex(".*root privileges.*\n"), "");
    EXPECT_EQ(code, 0) << "lintian:\n" << report;
    EXPECT_EQ(report, "") << "lintian:\n" << report;
}

// The installed tw-150 --demo copies the demo release installed beside it
// into the user's directory and runs it there: a whole installation, the
// next run an upgrade, and not a byte written in the prefix.
TEST_F(Installed, DemoRunsACopyOfTheInstalledDemoRelease) {
    std::string shipped = prefix + "/share/tw150/demo";
    ASSERT_EQ(Shell("chmod -R a-w " + Quote(prefix)), 0);
    std::string before, after, out, err;
    ASSERT_EQ(Shell("cd " + Quote(prefix) + " && find . -printf '%p %s %T@ %m\\n' | sort", &before),
              0);
    std::string agree = " --agree --install-dir 'C:\\TW' --no-dosbox";
    EXPECT_EQ(Run("tw-150 --demo mine" + agree, &out, &err), 0) << err;
    EXPECT_NE(err.find("tw-150: installed afresh (exit code 0); installation directory C:\\TW"),
              std::string::npos)
        << err;
    EXPECT_EQ(twtest::ReadFile(dir + "/mine/DL/TW-150.EXE"),
              twtest::ReadFile(shipped + "/TW-150.EXE"));
    EXPECT_EQ(Run("signzip --check mine/DL/TW-150.ZIP", &out, &err), 0) << out << err;
    EXPECT_EQ(twtest::ReadFile(dir + "/mine/DL/TARNWICK.INS"), "C:\\DL\r\nC:\\TW\r\n");
    EXPECT_NE(twtest::ReadFile(dir + "/mine/TW/TW.EXE"), "");
    // The installer deleted its own TW-150.EXE in C:\TW; the next run has
    // it afresh in C:\DL and upgrades.
    EXPECT_EQ(Run("tw-150 --demo=mine" + agree, &out, &err), 0) << err;
    EXPECT_NE(err.find("tw-150: upgraded (exit code 0)"), std::string::npos) << err;
    // Without a directory: tw-demo in the home directory.
    EXPECT_EQ(Run("HOME=" + Quote(dir + "/home") + " tw-150 --demo" + agree, &out, &err), 0) << err;
    EXPECT_NE(twtest::ReadFile(dir + "/home/tw-demo/TW/TW.EXE"), "");
    // Where the demo is installed, nothing is laid out.
    EXPECT_EQ(Run("tw-150 --demo " + Quote(shipped + "/x") + agree, &out, &err), 2) << err;
    EXPECT_NE(err.find("lies where the demo is installed"), std::string::npos) << err;
    ASSERT_EQ(Shell("cd " + Quote(prefix) + " && find . -printf '%p %s %T@ %m\\n' | sort", &after),
              0);
    EXPECT_EQ(after, before);
    ASSERT_EQ(Shell("chmod -R u+w " + Quote(prefix)), 0);
}

TEST_F(Installed, ProgramsAreStrippedAndTheDocumentsComplete) {
    for (std::string program : Programs) {
        SCOPED_TRACE(program);
        std::string sections;
        ASSERT_EQ(Shell("readelf -S --wide " + Quote(Bin(program)), &sections), 0) << sections;
        EXPECT_EQ(sections.find(" .symtab "), std::string::npos) << "not stripped";
        EXPECT_EQ(sections.find(" .debug_"), std::string::npos) << "debugging sections left";
    }
    // Every picture the installed README shows lies where its link points.
    std::string docs = prefix + "/share/doc/tw-150";
    std::string readme = twtest::ReadFile(docs + "/README.md");
    std::regex link(R"(\]\(([^)]+\.png)\))");
    int pictures = 0;
    for (std::sregex_iterator m(readme.begin(), readme.end(), link), end; m != end; ++m, ++pictures)
        EXPECT_NE(twtest::ReadFile(docs + "/" + (*m)[1].str()).substr(0, 4), "") << (*m)[1];
    EXPECT_GE(pictures, 9);
    // The changelog's latest entry is this version.
    std::string changelog;
    ASSERT_EQ(Shell("gzip -dc " + Quote(docs + "/changelog.gz"), &changelog), 0) << changelog;
    EXPECT_EQ(changelog.rfind("tw-150 (" TW_VERSION ") ", 0), 0u) << changelog;
    // The copyright file carries LICENSE's copyright line and every line of
    // its text, indented as the format wants.
    std::string license = twtest::ReadFile(TW_SOURCE_DIR "/LICENSE");
    std::string copyright = twtest::ReadFile(docs + "/copyright");
    std::smatch holder;
    ASSERT_TRUE(std::regex_search(license, holder, std::regex(R"(Copyright \(c\) ([^\n]+))")));
    EXPECT_NE(copyright.find("\nCopyright: " + holder[1].str() + "\nLicense: Expat\n"),
              std::string::npos)
        << copyright;
    std::string text = license.substr(license.find("\n\n", holder.position(0)) + 2);
    for (size_t at = 0, eol; (eol = text.find('\n', at)) != std::string::npos; at = eol + 1) {
        std::string line = text.substr(at, eol - at);
        EXPECT_NE(copyright.find("\n " + (line.empty() ? "." : line) + "\n"), std::string::npos)
            << line;
    }
}

} // namespace
