// The program that each platform's start-up runs once its machine is ready
// (the DOS build's start-up code, the Linux runner's main). The installer
// defines it.
#pragma once

// Runs the whole program; never returns.
[[noreturn]] void InstallerMain();

// Called by the installer when its own file carries no verification record
// and installs unchecked: the Linux runner says so once when the run ends;
// the DOS build says nothing.
void NoRecordInImage();
