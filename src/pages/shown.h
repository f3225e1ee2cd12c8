// Texts of the pages that tell which page is up: the status lines and the
// title page's prompt as the pages write them (\1 switches the highlight on
// and off and takes no cell). The machine's runner recognises the pages by
// them, so they are defined here once for both.
#pragma once

constexpr char TitlePrompt[] = "Press any key to begin installation procedure";
constexpr char AgreementStatus[] = "\1AGREEMENT: ESC\1-Cancel";
constexpr char ArchiveStatus[] = "\1INTEGRITY TEST: F10\1-Perform test, \1ESC\1-Skip test";
constexpr char WarningStatus[] = "\1RELEASE FILE CORRUPT: F10\1-Install anyway, \1ESC\1-Cancel";
constexpr char DirectoryStatus[] = "\1INSTALLATION: F10\1-Continue, \1ESC\1-Cancel";
// The install-directory page after a drive not ready or a disk
// write-protected: the offer to try again.
constexpr char NotReadyStatus[] =
    "\1INSTALLATION: \1Drive not ready, \1F10\1-Retry, \1ESC\1-Cancel";
constexpr char WriteProtectedStatus[] =
    "\1INSTALLATION: \1Disk write-protected, \1F10\1-Retry, \1ESC\1-Cancel";
// Behind ERROR: "path" on the release-archive page's error row when the
// directory holds no release archive.
constexpr char ArchiveNotFound[] = " not found!";
