// Deleting the files of an earlier version: one name, every file matching a
// pattern, and the fixed lists of an upgrade.
#include "installer/cleanup.h"

#include "platform/dos.h"
#include "release/run.h"

void DeleteQuietly(const char* name) {
    Int21Delete(name);
}

void DirectoryPart(PString& out, const PString& path) {
    uint8_t p = path.len;
    while (p && path.text[p - 1] != '\\') --p;
    PStrSetN(out, path.text, p);
}

void DeleteMatching(const char* pattern) {
    PString dir;
    PStrSet(dir, pattern);
    DirectoryPart(dir, dir);
    DosFindRecord rec;
    for (int16_t r = Int21FindFirst(pattern, DosAttrReadOnly | DosAttrArchive, &rec); r >= 0;
         r = Int21FindNext(&rec)) {
        char name[256];
        if (!PStrToDosPath(dir, rec.name, name)) continue;
        if (rec.attr & DosAttrReadOnly) Int21SetAttr(name, 0);
        Int21Delete(name);
    }
}

static const char OldNames[] = "TW.EXE\0TWMAILER.EXE\0TWMAILER.OVR\0TWEDIT.EXE\0TWEDIT.OVR\0"
                               "TWUTIL.EXE\0";
static const char OldPatterns[] = "TW00*.1*\0TW01*.1*\0TW02*.1*\0TW03*.1*\0TW04*.1*\0TW05*.1*\0";

void UpgradeCleanup() {
    ForEachName(OldNames, DeleteQuietly);
    ForEachName(OldPatterns, DeleteMatching);
}
