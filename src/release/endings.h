// The lines the installer ends with on the console, defined here once: the
// machine's runner tells from them how a run ended.
#pragma once

constexpr char CancelledLine[] = "Tarnwick installation cancelled.";
// The upgrade's completion line begins so; the start command follows.
constexpr char UpgradeCompleteLead[] = "Upgrade to 1.50 is complete.  Type \"";
// The stops at start-up over the installer's own file.
constexpr char CannotOpenRelease[] = "Unable to open release file";
constexpr char ReleaseEmpty[] = "Release file empty";
