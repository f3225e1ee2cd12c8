// The upgrade as a transaction, tried as a user's machine fails: names in
// the way before the export, two runs on one directory, the release image
// changed by the old program, the disk full from the Kth write on and the
// run killed at each of its file-changing system calls (strace's fault
// injection), each followed by the same run again.
//
// The sweeps run a sample here; TW_FULL_SWEEPS=1 (scripts/sweeps.sh) runs
// every point and prints the figures.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "support/drive.h"
#include "support/release.h"

namespace {

using namespace reltest;

constexpr const char* IntoTw = " AGREE{Enter}{Esc}C:\\TW{F10}";
const std::string ExportText = "exported configuration\r\n";

bool FullSweeps() {
    const char* v = std::getenv("TW_FULL_SWEEPS");
    return v && *v && std::string(v) != "0";
}

// One file as the user sees it: bytes, modification time, mode and DOS
// attributes.
struct FileState {
    std::string bytes;
    time_t mtime;
    mode_t mode;
    int attrib;
    bool operator==(const FileState& o) const {
        return bytes == o.bytes && mtime == o.mtime && mode == o.mode && attrib == o.attrib;
    }
};
using Tree = std::map<std::string, FileState>;

Tree Snapshot(const std::string& dir) {
    Tree t;
    for (auto& e : fs::directory_iterator(dir)) {
        struct stat st {};
        lstat(e.path().c_str(), &st);
        std::string name = e.path().filename().string();
        t[name] = {S_ISREG(st.st_mode) ? ReadFile(e.path().string()) : "", st.st_mtime, st.st_mode,
                   twrel::DosAttrib(e.path().string())};
    }
    return t;
}

std::string Describe(const Tree& t) {
    std::string s;
    for (const auto& [name, f] : t)
        s += name + " (" + std::to_string(f.bytes.size()) + " bytes, mode " +
             std::to_string(f.mode & 07777) + ", attributes " + std::to_string(f.attrib) +
             ", time " + std::to_string(f.mtime) + ") ";
    return s;
}

// The summary line of a run that the installer stopped with message.
::testing::AssertionResult StoppedWith(const TwRun& run, const std::string& message) {
    std::string want = "tw-150: the installer stopped: " + message + " (exit code 200)";
    if (run.err.rfind(want, 0) == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "standard error: " << run.err;
}

class TransactionTest : public DriveTest {
  protected:
    void SetUp() override {
        DriveTest::SetUp();
        twrel::PinTimeZone();
        ASSERT_EQ(twrel::BuildRelease(dir + "/release", dir + "/TW-150.EXE"), "");
        image = ReadFile(dir + "/TW-150.EXE");
        tmp = dir + "/tmp";
        fs::create_directories(tmp);
    }
    // An old installation in C:\TW with the release image in C:\DL: the old
    // program exports the configuration (then does more), program files of
    // the clean-up, a read-only numbered one, an old release file and the
    // configuration that the backup packs.
    void OldInstallation(const std::string& c, const std::string& then = "") {
        fs::create_directories(c + "/DL");
        WriteFile(c + "/DL/TW-150.EXE", image);
        twrel::WriteProgram(c + "/TW/TW.EXE",
                            "#!/bin/sh\necho export >> '" + dir + "/exports.log'\nprintf '" +
                                "exported configuration\\r\\n' > TARNWICK.AUT\n" + then);
        WriteFile(c + "/TW/TWMAILER.EXE", std::string("old mailer"));
        WriteFile(c + "/TW/TW01.140", std::string("old overlay"));
        chmod((c + "/TW/TW01.140").c_str(), 0444);
        WriteFile(c + "/TW/TW03.140", std::string("old overlay three"));
        WriteFile(c + "/TW/KITONE.ZIP", std::string("old kit"));
        WriteFile(c + "/TW/MAIN.DSI", std::string("dial script"));
        WriteFile(c + "/TW/NODELIST.AUT", std::string("node list"));
    }
    TwRun Upgrade(const std::vector<std::string>& more = {}) {
        std::vector<std::string> args = {"--test-host-programs", "--start", "C:\\DL", "--keys",
                                         IntoTw};
        args.insert(args.end(), more.begin(), more.end());
        TwRunOptions o;
        o.env = {"TMPDIR=" + tmp};
        return Tw150(args, o);
    }
    // The command line of a headless upgrade of drive c without dumps (a
    // fault injected into writes must not meet the runner's own files).
    std::string UpgradeCommand(const std::string& c, const std::string& wrapper = "",
                               const std::string& more = "",
                               const std::string& keys = IntoTw) const {
        // LeakSanitizer cannot work under strace (a sanitizer build).
        std::string env =
            wrapper.empty() ? "" : "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 ";
        return env + "TMPDIR=" + Quote(tmp) + " " + wrapper + " " + Quote(TW_BUILD_DIR "/tw-150") +
               " --test-host-programs --drive " + Quote("C=" + c) + more +
               " --start 'C:\\DL' --keys " + Quote(keys) + " </dev/null >/dev/null 2>&1";
    }
    // What an upgrade leaves when it completed: the release byte for byte
    // with its date, the old program files gone, the configuration export
    // of the old program and the backup of it, and nothing of the
    // transaction or of the run (no journal, no file set aside, no test
    // file, no run directory).
    // backup: the names the backup holds (of an export by the old program,
    // or, after an upgrade that had completed, of the new one's);
    // insOptional: TARNWICK.INS, which a full disk may have kept out.
    void ExpectUpgraded(const std::string& c, const std::string& what,
                        const std::string& backup = "MAIN.DSI\nNODELIST.AUT\nTARNWICK.AUT\n",
                        bool insOptional = false) {
        std::string tw = c + "/TW";
        for (const auto& [name, data] : twrel::ReleaseFiles()) {
            EXPECT_EQ(ReadFile(tw + "/" + name), data) << what << ": " << name;
            EXPECT_EQ(ModTime(tw + "/" + name), ReleaseTime()) << what << ": " << name;
        }
        std::set<std::string> names;
        for (auto& e : fs::directory_iterator(tw)) names.insert(e.path().filename().string());
        std::set<std::string> want = {"TARNWICK.AUT", "OLD-CFG.ZIP", "MAIN.DSI", "TWNL.AUT",
                                      "TARNWICK.INS"};
        if (insOptional && !names.count("TARNWICK.INS")) want.erase("TARNWICK.INS");
        for (const auto& f : twrel::ReleaseFiles()) want.insert(f.first);
        EXPECT_EQ(names, want) << what;
        EXPECT_EQ(ReadFile(tw + "/TARNWICK.AUT"), ExportText) << what;
        std::string list, aut;
        EXPECT_EQ(Shell("cd " + Quote(tw) + " && unzip -Z1 OLD-CFG.ZIP | sort", &list), 0) << what;
        EXPECT_EQ(list, backup) << what;
        Shell("cd " + Quote(tw) + " && unzip -p OLD-CFG.ZIP TARNWICK.AUT", &aut);
        EXPECT_EQ(aut, ExportText) << what;
        std::set<std::string> left;
        for (auto& e : fs::directory_iterator(tmp)) left.insert(e.path().filename().string());
        EXPECT_EQ(left, std::set<std::string>{}) << what << ": run directories left";
    }
    void DiskFullSweep(bool tight);
    std::string image, tmp;
};

// ---- before the export -----------------------------------------------------

// Every kind of thing under a release name that the installation could not
// replace: each stops the upgrade before the export with its error line,
// exit code 200 and the directory exactly as it was.
TEST_F(TransactionTest, NamesInTheWayStopTheUpgradeBeforeTheExport) {
    struct Case {
        const char* what;
        const char* name;
        void (*make)(const std::string& path, const std::string& outside);
    } cases[] = {
        {"a directory", "KITTWO.ZIP",
         [](const std::string& p, const std::string&) { fs::create_directories(p); }},
        {"a FIFO", "TWHELP.TXT",
         [](const std::string& p, const std::string&) { mkfifo(p.c_str(), 0644); }},
        {"a link out of the drive", "TW-USA.TXT",
         [](const std::string& p, const std::string& outside) {
             WriteFile(outside, "outside");
             fs::create_symlink(outside, p);
         }},
        {"a link to nothing", "TWNET.290",
         [](const std::string& p, const std::string&) { fs::create_symlink("/no/such", p); }},
        {"a read-only old release file", "TW-LIC.TXT",
         [](const std::string& p, const std::string&) {
             WriteFile(p, "old licence");
             chmod(p.c_str(), 0444);
         }},
        {"a read-only old TWUTIL.EXE (a single name)", "TWUTIL.EXE",
         [](const std::string& p, const std::string&) {
             WriteFile(p, "old utility");
             chmod(p.c_str(), 0444);
         }},
        {"a hidden file", "KITONE.LST",
         [](const std::string& p, const std::string&) {
             WriteFile(p, "hidden");
             twrel::SetDosAttrib(p, 0x22);
         }},
        {"a system file", "TWHELP.IDX",
         [](const std::string& p, const std::string&) {
             WriteFile(p, "system");
             twrel::SetDosAttrib(p, 0x24);
         }},
    };
    for (const Case& k : cases) {
        std::string c = dir + "/case";
        RemoveTree(c);
        fs::remove(dir + "/exports.log");
        OldInstallation(c);
        k.make(c + "/TW/" + k.name, dir + "/outside.txt");
        if ((std::string(k.what) == "a hidden file" || std::string(k.what) == "a system file") &&
            twrel::DosAttrib(c + "/TW/" + k.name) < 0) {
            continue; // no user attributes on this file system
        }
        Tree before = Snapshot(c + "/TW");
        TwRunOptions o;
        o.env = {"TMPDIR=" + tmp};
        TwRun run = RunTw150(
            {"--test-host-programs", "--drive", "C=" + c, "--start", "C:\\DL", "--keys", IntoTw},
            o);
        EXPECT_EQ(run.exitCode, 200) << k.what << run.err;
        EXPECT_TRUE(StoppedWith(run, "--- ERROR: " + std::string(k.name) +
                                         " cannot be replaced; Nothing has been changed."))
            << k.what;
        EXPECT_FALSE(fs::exists(dir + "/exports.log")) << k.what << ": the export ran";
        Tree after = Snapshot(c + "/TW");
        EXPECT_TRUE(after == before)
            << k.what << "\nbefore: " << Describe(before) << "\nafter:  " << Describe(after);
        if (std::string(k.what) == "a link out of the drive") {
            EXPECT_EQ(ReadFile(dir + "/outside.txt"), "outside");
        }
    }
    // A read-only numbered program file that is a release name is no
    // obstacle on an upgrade: the clean-up's patterns remove it.
    std::string c = dir + "/case";
    RemoveTree(c);
    OldInstallation(c);
    WriteFile(c + "/TW/TW02.150", std::string("read-only numbered"));
    chmod((c + "/TW/TW02.150").c_str(), 0444);
    TwRunOptions o;
    o.env = {"TMPDIR=" + tmp};
    TwRun run = RunTw150(
        {"--test-host-programs", "--drive", "C=" + c, "--start", "C:\\DL", "--keys", IntoTw}, o);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ExpectUpgraded(c, "a read-only TW02.150");
}

// An old program file with another hard link elsewhere frees nothing when
// deleted: it is not counted as room, so an upgrade that fits only with it
// is refused at the directory page, before anything changes.
TEST_F(TransactionTest, AHardLinkedOldFileIsNoRoom) {
    std::string d = dir + "/d";
    OldInstallation(d);
    WriteFile(C() + "/DL/TW-150.EXE", image);
    WriteFile(d + "/TW/TWMAILER.EXE", std::string(600000, 'm'));
    ASSERT_EQ(link((d + "/TW/TWMAILER.EXE").c_str(), (dir + "/elsewhere").c_str()), 0);
    // Less than the release needs, which the mailer's bytes would make up.
    const std::string room = "D=100000";
    ASSERT_LT(100000, static_cast<long>(image.size()) + 65536);
    TwRunOptions o;
    o.env = {"TMPDIR=" + tmp};
    std::vector<std::string> args = {"--test-host-programs",
                                     "--drive",
                                     "D=" + d,
                                     "--start",
                                     "C:\\DL",
                                     "--free",
                                     room,
                                     "--keys",
                                     " AGREE{Enter}{Esc}D:\\TW{F10}"};
    Tree before = Snapshot(d + "/TW");
    TwRun run = Tw150(args, o);
    EXPECT_EQ(run.exitCode, 200) << run.err;
    EXPECT_NE(run.err.find("Insufficient disk space"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(dir + "/exports.log"));
    EXPECT_TRUE(Snapshot(d + "/TW") == before);
    // Without the other link the same file is room enough.
    fs::remove(dir + "/elsewhere");
    run = Tw150(args, o);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    ExpectUpgraded(d, "one link");
}

// ---- one run at a time -------------------------------------------------------

// Two runs on one directory: the second finds it held once F10 is accepted
// and stops with nothing changed; the first, whose old program is still
// exporting meanwhile, completes.
TEST_F(TransactionTest, TwoRunsStartedTogetherOnOneDirectory) {
    std::string c = C();
    OldInstallation(c, "echo started > '" + dir + "/started'\n/bin/sleep 2\n");
    TwRun first;
    std::thread a([&] { first = Upgrade(); });
    for (int n = 0; n < 200 && !fs::exists(dir + "/started"); ++n)
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    ASSERT_TRUE(fs::exists(dir + "/started"));
    Tree during = Snapshot(c + "/TW");
    TwRun second = Upgrade();
    Tree after = Snapshot(c + "/TW");
    a.join();
    EXPECT_EQ(second.exitCode, 200) << second.err;
    EXPECT_TRUE(StoppedWith(second, "Another installation is under way in this directory."));
    EXPECT_TRUE(after == during) << Describe(during) << "\n" << Describe(after);
    EXPECT_EQ(ReadFile(dir + "/exports.log"), "export\n") << "one export only";
    EXPECT_EQ(first.exitCode, 0) << first.err;
    ExpectUpgraded(c, "the first run");
}

// ---- the image changed by the old program -----------------------------------

// The old program overwrites bytes of the release image's payload (or cuts
// it short) while it exports: the image is checked again after the backup,
// before anything of the old version changes.
TEST_F(TransactionTest, AnImageChangedDuringTheExportIsRefused) {
    for (const char* change : {"printf 'XXXXXXXX' | dd of=../DL/TW-150.EXE bs=1 seek=47000 "
                               "conv=notrunc 2>/dev/null",
                               "truncate -s 47000 ../DL/TW-150.EXE"}) {
        std::string c = dir + "/case";
        RemoveTree(c);
        OldInstallation(c, "PATH=/usr/bin:/bin; export PATH\n" + std::string(change) + "\n");
        Tree before = Snapshot(c + "/TW");
        TwRunOptions o;
        o.env = {"TMPDIR=" + tmp};
        TwRun run = RunTw150(
            {"--test-host-programs", "--drive", "C=" + c, "--start", "C:\\DL", "--keys", IntoTw},
            o);
        EXPECT_EQ(run.exitCode, 200) << change << run.err;
        EXPECT_TRUE(StoppedWith(run, "Release file invalid")) << change;
        Tree after = Snapshot(c + "/TW");
        // The export and the backup were made; nothing else changed.
        for (const char* made : {"TARNWICK.AUT", "OLD-CFG.ZIP"}) {
            EXPECT_EQ(after.count(made), 1u) << change << made;
            after.erase(made);
        }
        EXPECT_TRUE(after == before)
            << change << "\nbefore: " << Describe(before) << "\nafter:  " << Describe(after);
    }
}

// ---- an interrupted run ------------------------------------------------------

// The state a run killed while it wrote the release leaves: old files set
// aside, a new TW.EXE half written, the journal. The next run undoes it,
// says so, keeps the export and the backup that the interrupted run made
// (its old program is not run again) and upgrades.
TEST_F(TransactionTest, AnInterruptedRunIsUndoneAndTheExportKept) {
    std::string c = C(), tw = c + "/TW";
    OldInstallation(c);
    Tree old = Snapshot(tw);
    std::string zip;
    auto interrupted = [&] {
        WriteFile(tw + "/TARNWICK.AUT", ExportText);
        fs::remove(tw + "/OLD-CFG.ZIP");
        ASSERT_EQ(
            Shell("cd " + Quote(tw) + " && zip -q OLD-CFG.ZIP TARNWICK.AUT MAIN.DSI NODELIST.AUT"),
            0);
        zip = ReadFile(tw + "/OLD-CFG.ZIP");
        fs::rename(tw + "/TW.EXE", tw + "/$W.EXE");
        fs::rename(tw + "/TWMAILER.EXE", tw + "/$WMAILER.EXE");
        chmod((tw + "/TW01.140").c_str(), 0644);
        fs::rename(tw + "/TW01.140", tw + "/!W01.140");
        fs::rename(tw + "/KITONE.ZIP", tw + "/%ITONE.ZIP");
        WriteFile(tw + "/TW.EXE", std::string("half of the new"));
        WriteFile(tw + "/TW150JU.NEW", std::string());
    };
    interrupted();
    TwRun run = Upgrade();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(fs::exists(dir + "/exports.log")) << "the old program ran again";
    EXPECT_EQ(ReadFile(tw + "/OLD-CFG.ZIP"), zip) << "the backup is the interrupted run's";
    ExpectUpgraded(c, "after the interrupted run");
    EXPECT_EQ(run.screen.Text(7, 5, 39), "An interrupted installation was undone.");
    EXPECT_EQ(run.screen.Text(8, 5, 45), "Its configuration export and backup are kept.");
    EXPECT_EQ(run.screen.Text(21, 0, 28), "Upgrade to 1.50 is complete.");

    // The same found at start-up in the remembered directory: the old
    // version is back before the first page, even when the user then
    // cancels; the journal stays to keep the export for the next run.
    RemoveTree(c);
    OldInstallation(c);
    old = Snapshot(tw);
    interrupted();
    WriteFile(c + "/DL/TARNWICK.INS", std::string("C:\\DL\r\nC:\\TW\r\n"));
    TwRunOptions o;
    o.env = {"TMPDIR=" + tmp};
    TwRun cancelled = Tw150({"--test-host-programs", "--start", "C:\\DL", "--keys", " {Esc}"}, o);
    EXPECT_EQ(cancelled.exitCode, 0) << cancelled.err;
    Tree back = Snapshot(tw);
    for (const char* name : {"TARNWICK.AUT", "OLD-CFG.ZIP", "TW150JU.CFG"}) {
        EXPECT_EQ(back.count(name), 1u) << name;
        back.erase(name);
    }
    EXPECT_TRUE(back == old) << "old: " << Describe(old) << "\nnow: " << Describe(back);
    run = Upgrade();
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_FALSE(fs::exists(dir + "/exports.log")) << "the old program ran again";
    EXPECT_EQ(ReadFile(tw + "/OLD-CFG.ZIP"), zip);
    ExpectUpgraded(c, "taken up again");
    EXPECT_EQ(run.screen.Text(7, 5, 46), "An interrupted installation is taken up again.");
}

// ---- the sweeps ----------------------------------------------------------------

// A sanitizer build writes on its own, and a write that fails makes the
// sanitizer end the run: the disk-full sweeps are for the plain builds.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool Sanitized = true;
#else
constexpr bool Sanitized = false;
#endif
#else
constexpr bool Sanitized = false;
#endif

bool HaveStrace() {
    return Shell("command -v strace >/dev/null && command -v unzip >/dev/null") == 0;
}

// The file-changing system calls of one whole upgrade, in the order made:
// each is a point where a run can be killed, named by the call and its
// number among the calls of that name.
struct Point {
    std::string call;
    int n;
};
const char* const ChangingCalls = "write,pwrite64,rename,renameat,renameat2,unlink,unlinkat,"
                                  "mkdir,mkdirat,ftruncate,fsync,fdatasync,fchmod,fchmodat,"
                                  "chmod,fsetxattr,setxattr,lsetxattr,fremovexattr,utimensat,"
                                  "link,linkat,symlink,symlinkat,openat,openat2,flock";

std::vector<Point> ChangingPoints(const std::string& traceFile) {
    std::vector<Point> points;
    std::map<std::string, int> seen;
    std::ifstream in(traceFile);
    std::regex call(R"(^([a-z0-9_]+)\((.*))");
    for (std::string line; std::getline(in, line);) {
        std::smatch m;
        if (!std::regex_search(line, m, call)) continue;
        std::string name = m[1];
        int n = ++seen[name];
        // An open that only reads changes nothing.
        if ((name == "openat" || name == "openat2") &&
            !std::regex_search(line, std::regex("O_WRONLY|O_RDWR|O_CREAT")))
            continue;
        // The runner's own files (none here but the standard ones).
        if (name == "write" && line.rfind("write(2,", 0) == 0) continue;
        points.push_back({name, n});
    }
    return points;
}

// Every Kth point of the sweep in CI, every point with TW_FULL_SWEEPS.
template <class T> std::vector<T> Sample(const std::vector<T>& all, size_t k) {
    if (FullSweeps()) return all;
    std::vector<T> some;
    for (size_t i = k / 2; i < all.size(); i += k) some.push_back(all[i]);
    return some;
}

// A fresh installation killed while its check before the export tries
// whether TW.EXE can be created (the file made, not yet deleted): the empty
// TW.EXE left is no earlier version. The run again takes it away, whether
// the journal is found at start-up in the remembered directory or once F10
// confirms the directory, and installs fresh: nothing is run as the old
// program, and the completion types TW.
TEST_F(TransactionTest, AFreshInstallationCutShortInItsCheckStaysFresh) {
    if (!HaveStrace()) GTEST_SKIP() << "strace or unzip missing";
    std::string c = C(), tw = c + "/TW", trace = dir + "/trace.txt";
    auto fresh = [&] {
        RemoveTree(c);
        fs::create_directories(c + "/DL");
        WriteFile(c + "/DL/TW-150.EXE", image);
    };
    fresh();
    ASSERT_EQ(Shell(UpgradeCommand(c, "strace -o " + Quote(trace) + " -e trace=unlink")), 0);
    int n = 0, probe = 0;
    std::ifstream in(trace);
    for (std::string line; std::getline(in, line) && !probe;)
        if (line.rfind("unlink(", 0) == 0 && (++n, line.find("/TW/TW.EXE\"") != std::string::npos))
            probe = n;
    ASSERT_GT(probe, 0) << "no deletion of TW.EXE in " << ReadFile(trace);
    // The killed run saved C:\TW as the remembered installation directory
    // at its F10.
    for (bool remembered : {false, true}) {
        SCOPED_TRACE(remembered ? "found at start-up" : "found at F10");
        fresh();
        EXPECT_NE(Shell(UpgradeCommand(c, "strace -o /dev/null -e trace=unlink -e inject=unlink:"
                                          "signal=KILL:when=" +
                                              std::to_string(probe))),
                  0);
        ASSERT_EQ(ReadFile(tw + "/TW.EXE"), "") << "the check's file";
        ASSERT_TRUE(fs::exists(tw + "/TW150JF.PRB"));
        // Found at F10 only: the start directory remembers another one.
        if (!remembered) WriteFile(c + "/DL/TARNWICK.INS", std::string("C:\\DL\r\nC:\\\r\n"));
        TwRun run = Upgrade();
        EXPECT_EQ(run.exitCode, 0) << run.err;
        EXPECT_FALSE(fs::exists(dir + "/exports.log"));
        EXPECT_EQ(run.screen.keys, "{T:00}{W:00}{Enter:00}") << "a fresh installation";
        for (const auto& [name, data] : twrel::ReleaseFiles())
            EXPECT_EQ(ReadFile(tw + "/" + name), data) << name;
        std::set<std::string> names;
        for (auto& e : fs::directory_iterator(tw)) names.insert(e.path().filename().string());
        std::set<std::string> want = {"TARNWICK.INS"};
        for (const auto& f : twrel::ReleaseFiles()) want.insert(f.first);
        EXPECT_EQ(names, want);
    }
}

// Killed at every file-changing system call of an upgrade, then the same
// run again: it completes, with the old version's export and backup.
TEST_F(TransactionTest, CrashSweep) {
    if (!HaveStrace()) GTEST_SKIP() << "strace or unzip missing";
    std::string c = dir + "/sweep";
    OldInstallation(c);
    std::string trace = dir + "/trace.txt";
    ASSERT_EQ(Shell(UpgradeCommand(c, "strace -o " + Quote(trace) + " -e trace=" + ChangingCalls)),
              0);
    ExpectUpgraded(c, "the traced run");
    std::vector<Point> all = ChangingPoints(trace);
    ASSERT_GT(all.size(), 50u);
    std::vector<Point> points = Sample(all, 12);
    int killed = 0, completedFirst = 0;
    for (const Point& p : points) {
        std::string what = p.call + " #" + std::to_string(p.n);
        RemoveTree(c);
        fs::remove(dir + "/exports.log");
        OldInstallation(c);
        int first = Shell(UpgradeCommand(c, "strace -o /dev/null -e trace=" + p.call +
                                                " -e inject=" + p.call +
                                                ":signal=KILL:when=" + std::to_string(p.n)));
        killed += first != 0;
        // Killed once its work was done (the runner tidying up): the run
        // again is an upgrade over 1.50, whose own program (here no program
        // at all) exports.
        bool done = !fs::exists(c + "/TW/TW150JU.END") && fs::exists(c + "/TW/TWNL.AUT") &&
                    ReadFile(c + "/TW/TW.EXE") == twrel::ReleaseFiles()[0].second;
        completedFirst += done;
        TwRun again = RunTw150({"--test-host-programs", "--drive", "C=" + c, "--start", "C:\\DL",
                                "--no-dosbox", "--keys", IntoTw},
                               TwRunOptions{"", 60, {"TMPDIR=" + tmp}});
        EXPECT_EQ(again.exitCode, 0) << what << ": " << again.err;
        ExpectUpgraded(c, what,
                       done ? "MAIN.DSI\nTARNWICK.AUT\nTWNL.AUT\n"
                            : "MAIN.DSI\nNODELIST.AUT\nTARNWICK.AUT\n");
        if (HasFailure()) break;
    }
    std::printf("crash sweep: %zu file-changing calls in an upgrade, %zu tried, %d killed, "
                "%d of them after the upgrade was done; every second run completed\n",
                all.size(), points.size(), killed, completedFirst);
}

// The disk full from the Kth write on (a quota, another program filling
// it). With room for old and new: the run completes, or is undone with the
// old version as it was. On a tight disk, where the room holds the release
// only once the old program files are gone: it completes, or ends
// unfinished. Either way the same run again completes.
void TransactionTest::DiskFullSweep(bool tight) {
    // On a tight disk the installation is on drive D, whose room is limited:
    // C:\DL, the start directory, is on another.
    std::string c = dir + "/sweep", d = tight ? dir + "/sweepd" : c;
    std::string free;
    auto setUp = [&] {
        RemoveTree(c);
        RemoveTree(d);
        fs::remove(dir + "/exports.log");
        OldInstallation(d);
        if (!tight) return;
        WriteFile(c + "/DL/TW-150.EXE", image);
        WriteFile(d + "/TW/TWMAILER.EXE", std::string(200000, 'm'));
        // Less than the release files and the 64 KB to spare, more than the
        // space check asks when the old files count.
        long payload = static_cast<long>(image.size()) - 46403;
        free = "D=" + std::to_string(payload + 65536 - 30000);
    };
    auto command = [&](const std::string& wrapper) {
        if (!tight) return UpgradeCommand(c, wrapper);
        return UpgradeCommand(
            c, wrapper, " --drive " + Quote("D=" + d) + " --free " + free + " --cluster D=4096",
            " AGREE{Enter}{Esc}D:\\TW{F10}");
    };
    setUp();
    std::string trace = dir + "/trace.txt";
    ASSERT_EQ(Shell(command("strace -o " + Quote(trace) + " -e trace=write")), 0);
    int writes = 0;
    for (const Point& p : ChangingPoints(trace)) writes += p.call == "write";
    ASSERT_GT(writes, 20);
    std::vector<int> ks;
    for (int k = 1; k <= writes; ++k) ks.push_back(k);
    int completed = 0, undone = 0, unfinished = 0, other = 0;
    for (int k : Sample(ks, 6)) {
        std::string what = "full from write " + std::to_string(k);
        setUp();
        Tree old = Snapshot(d + "/TW");
        int first = Shell(command("strace -o /dev/null -e trace=write "
                                  "-e inject=write:error=ENOSPC:when=" +
                                  std::to_string(k) + "+"));
        bool backup = true;
        if (first == 0) {
            ++completed;
            ExpectUpgraded(d, what, "MAIN.DSI\nNODELIST.AUT\nTARNWICK.AUT\n", true);
            continue;
        }
        Tree now = Snapshot(d + "/TW");
        now.erase("TARNWICK.AUT");
        now.erase("OLD-CFG.ZIP");
        if (first == 200 && now == old) {
            ++undone;
        } else if (first == 200 && (now.count("TW150JU.FWD") || now.count("TW150JF.FWD"))) {
            ++unfinished;
            EXPECT_TRUE(tight) << what << ": only forward with room for both";
            // The export stays; its backup was made, or the full disk kept
            // the archiver from it.
            backup = fs::exists(d + "/TW/OLD-CFG.ZIP");
        } else {
            ++other;
            ADD_FAILURE() << what << ": exit code " << first
                          << ", neither complete nor undone nor unfinished\n"
                          << "old: " << Describe(old) << "\nnow: " << Describe(now);
        }
        std::vector<std::string> args = {
            "--test-host-programs", "--drive", "C=" + c, "--start", "C:\\DL", "--keys", IntoTw};
        // The run again, once room has been freed (the drive without a limit).
        if (tight)
            args = {"--test-host-programs",
                    "--drive",
                    "C=" + c,
                    "--drive",
                    "D=" + d,
                    "--start",
                    "C:\\DL",
                    "--keys",
                    " AGREE{Enter}{Esc}D:\\TW{F10}"};
        TwRun again = RunTw150(args, TwRunOptions{"", 60, {"TMPDIR=" + tmp}});
        EXPECT_EQ(again.exitCode, 0) << what << ": " << again.err;
        if (backup) {
            ExpectUpgraded(d, what);
        } else {
            for (const auto& [name, data] : twrel::ReleaseFiles())
                EXPECT_EQ(ReadFile(d + "/TW/" + name), data) << what << ": " << name;
            for (const auto& [name, f] : Snapshot(d + "/TW"))
                EXPECT_TRUE(name.rfind("TW150J", 0) != 0 && !std::strchr("$!%&", name[0]))
                    << what << ": " << name << " left";
        }
        if (HasFailure()) break;
    }
    std::printf(
        "disk-full sweep%s: %d writes in an upgrade, %zu tried: %d completed, %d refused "
        "or undone with the old version as it was, %d unfinished, %d otherwise; every second run "
        "completed\n",
        tight ? " on a tight disk" : "", writes, Sample(ks, 6).size(), completed, undone,
        unfinished, other);
}

TEST_F(TransactionTest, DiskFullSweep) {
    if (!HaveStrace()) GTEST_SKIP() << "strace or unzip missing";
    if (Sanitized) GTEST_SKIP() << "the sanitizer's own writes fail with the injected ENOSPC";
    DiskFullSweep(false);
}

TEST_F(TransactionTest, DiskFullSweepOnATightDisk) {
    if (!HaveStrace()) GTEST_SKIP() << "strace or unzip missing";
    if (Sanitized) GTEST_SKIP() << "the sanitizer's own writes fail with the injected ENOSPC";
    DiskFullSweep(true);
}

} // namespace
