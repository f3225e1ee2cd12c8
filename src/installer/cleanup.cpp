#include "installer/cleanup.h"

void DeleteQuietly(const char*) {}
void DirectoryPart(PString& out, const PString&) { out.len = 0; }
void DeleteMatching(const char*) {}
void UpgradeCleanup() {}
