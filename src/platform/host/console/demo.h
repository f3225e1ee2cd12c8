// tw-150 --demo: the demo release, installed beside the program (or the
// build's own), copied into a directory of the user's and run from there,
// so that nothing is ever written where it is installed.
#pragma once
#include <string>

namespace host {

// The directory that holds the demo release's TW-150.EXE and TW-150.ZIP:
// PREFIX/share/tw150/demo beside PREFIX/bin/tw-150, else the build's own;
// "" when there is none.
std::string DemoRelease();

// The directory --demo uses without one named: tw-demo in the home
// directory (in the current one without HOME).
std::string DefaultDemoDirectory();

// Lays out dir as the demo's drive C: the release copied afresh into
// dir/DL, and DL/TARNWICK.INS remembering C:\TW as the installation
// directory unless it remembers one already (an earlier run's). False with
// a reason otherwise, and for a dir inside the installed demo.
bool LayOutDemo(const std::string& release, const std::string& dir, std::string* error);

} // namespace host
