// Deleting the files of an earlier version.
#pragma once
#include "platform/pstring.h"

void DeleteQuietly(const char* name);
void DirectoryPart(PString& out, const PString& path);
void DeleteMatching(const char* pattern);
void UpgradeCleanup();
