// Deleting the files of an earlier version.
#pragma once
#include "platform/pstring.h"

void DeleteQuietly(const char* name);
void DirectoryPart(PString& out, const PString& path);
void DeleteMatching(const char* pattern);
// The single names and the patterns of the upgrade clean-up, each ended by
// NUL, the list by an empty name (ForEachName).
extern const char OldNames[];
extern const char OldPatterns[];
void UpgradeCleanup();
// The room counted in whole clusters of the current drive, as the files
// will take it: the release files, TARNWICK.INS and the entries of a
// directory the install-directory page made must fit in the free clusters
// and those that the clean-up (on an upgrade) and the overwritten release
// files give back.
// Otherwise the space message with the shortfall in kilobytes, exit code 200.
void ClusterCheck(bool upgrade);
