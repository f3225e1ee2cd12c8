// Deleting the files of an earlier version: one name, every file matching a
// pattern, and the fixed lists of an upgrade.
#include "installer/cleanup.h"

#include "platform/dos.h"
#include "release/consts.h"
#include "release/image.h"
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

const char OldNames[] = "TW.EXE\0TWMAILER.EXE\0TWMAILER.OVR\0TWEDIT.EXE\0TWEDIT.OVR\0"
                        "TWUTIL.EXE\0";
const char OldPatterns[] = "TW00*.1*\0TW01*.1*\0TW02*.1*\0TW03*.1*\0TW04*.1*\0TW05*.1*\0";

void UpgradeCleanup() {
    ForEachName(OldNames, DeleteQuietly);
    ForEachName(OldPatterns, DeleteMatching);
}

// ---- the room in clusters ------------------------------------------------------

// Release entries 1 to 7 (TW.EXE, TWUTIL.EXE, TW01.150 to TW05.150) bear
// names that the clean-up deletes; the others stand until written over.
constexpr uint8_t FirstEntryKept = 8;

static uint32_t clusterBytes, clustersFreed;

[[gnu::noinline]] static uint32_t Clusters(uint32_t bytes) {
    return (bytes + clusterBytes - 1) / clusterBytes;
}

// The clusters of the files that pattern finds: all of them (the clean-up's
// patterns delete read-only files too), or only the first, and only when
// it is not read-only (a plain delete or a create leaves such a file).
[[gnu::noinline]] static void CreditFiles(const char* pattern, bool all) {
    DosFindRecord rec;
    for (int16_t r = Int21FindFirst(pattern, DosAttrArchive, &rec); r >= 0;
         r = Int21FindNext(&rec)) {
        if ((all || !(rec.attr & DosAttrReadOnly)) && DosSoleName(pattern, rec.name))
            clustersFreed += Clusters(rec.size);
        if (!all) return;
    }
}

static void CreditSingle(const char* name) {
    CreditFiles(name, false);
}

static void CreditMatches(const char* pattern) {
    CreditFiles(pattern, true);
}

void ClusterCheck(bool upgrade) {
    DosFreeSpace fs;
    Int21FreeSpace(0, &fs);
    if (fs.sectorsPerCluster == 0xFFFF) return; // the byte check spoke for it
    clusterBytes = static_cast<uint32_t>(fs.sectorsPerCluster) * fs.bytesPerSector;
    if (!clusterBytes) return;
    clustersFreed = fs.freeClusters;
    if (upgrade) {
        ForEachName(OldNames, CreditSingle);
        ForEachName(OldPatterns, CreditMatches);
    }
    // TARNWICK.INS, saved at the end: its two lines, less the clusters of a
    // file of that name already there, which is written over in place (and
    // an entry of that name that is no file takes none). A directory that
    // the page made took its first cluster then, so only what its entries
    // need beyond it counts: ".", "..", the 19 files and TARNWICK.INS, 32
    // bytes each (a second cluster where clusters are 512 bytes).
    uint32_t need = Clusters(ReleaseDirectory.len + InstallDirectory.len + 4u);
    DosFindRecord rec;
    if (Int21FindFirst(RememberedName,
                       DosAttrReadOnly | DosAttrHidden | DosAttrSystem | DosAttrDirectory |
                           DosAttrArchive,
                       &rec) >= 0) {
        uint32_t had = rec.attr & DosAttrDirectory ? need : Clusters(rec.size);
        need = need > had ? need - had : 0;
    }
    if (DirectoryMade) need += Clusters(22 * 32) - 1;
    for (uint8_t i = 1; i <= ReleaseEntryCount; ++i) {
        need += Clusters(static_cast<uint32_t>(EntrySize(i)));
        // A release file already there gives its clusters back when it is
        // written over, unless the clean-up gave them already.
        if (upgrade && i < FirstEntryKept) continue;
        char name[13];
        EntryName(i, name);
        CreditSingle(name);
    }
    // Both are below the release image's size and a few clusters: bytes
    // that signed 32-bit figures hold.
    if (need > clustersFreed)
        ShortOfSpace(static_cast<int32_t>(need * clusterBytes),
                     static_cast<int32_t>(clustersFreed * clusterBytes));
}
