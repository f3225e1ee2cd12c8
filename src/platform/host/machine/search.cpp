// Directory search of the virtual machine (4Eh/4Fh).
//
// The search record keeps what DOS keeps in its reserved bytes: byte 0 the
// drive (1 = A:), bytes 1-11 the search template, byte 12 the attribute
// mask, bytes 13-16 the number of the search and bytes 17-18 the index of the
// next candidate. The number leads to the candidates: the names that matched
// the template when the search began, in DOS name order ("." and ".." first),
// taken from the directory's kept listing without looking at any of them:
// each is looked at when its turn comes, so a file deleted meanwhile is
// passed over, a copied record goes on by itself, and a search costs one
// look at each name it yields, however many others the directory holds. Of
// the host names that differ in case only, the first visible one counts.
#include <cstring>
#include <iterator>
#include <map>

#include "platform/dos.h"
#include "platform/host/machine/attrs.h"
#include "platform/host/machine/dates.h"
#include "platform/host/machine/machine.h"
#include "platform/host/machine/names.h"
#include "platform/host/machine/search.h"

namespace host::dosfs {
namespace {

struct Search {
    int drive;
    std::vector<HostEntryName> candidates;
};

constexpr size_t KeptSearches = 1024; // older searches are forgotten
std::map<uint32_t, Search> searches;
uint32_t lastSearch = 0;

constexpr uint8_t HiddenSystemDir = DosAttrHidden | DosAttrSystem | DosAttrDirectory;

void PutWord(uint8_t* p, uint32_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetWord(const uint8_t* p, int bytes) {
    uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// Fills rec with the first candidate from the record's index on that still
// exists and that the mask admits.
int16_t Continue(DosFindRecord* rec) {
    auto it = searches.find(GetWord(rec->reserved + 13, 4));
    if (it == searches.end()) return -DosErrNoMoreFiles;
    const Search& s = it->second;
    uint8_t mask = rec->reserved[12];
    for (uint32_t i = GetWord(rec->reserved + 17, 2); i < s.candidates.size(); ++i) {
        const HostEntryName& c = s.candidates[i];
        Entry e;
        if (!StatVisible(s.drive, c.path, e)) continue;
        e.name = c.name;
        // The name's other spellings are passed over, whatever this one is.
        uint32_t next = i + 1;
        while (next < s.candidates.size() && CompareNames(s.candidates[next].name, c.name) == 0)
            ++next;
        uint8_t attr = EntryAttr(e);
        if (attr & HiddenSystemDir & ~mask) {
            i = next - 1;
            continue;
        }
        PutWord(rec->reserved + 17, next, 2);
        rec->attr = attr;
        DosStamp(e.st.st_mtime, &rec->time, &rec->date);
        rec->size = e.isDir                     ? 0
                    : e.st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu
                                                : static_cast<uint32_t>(e.st.st_size);
        std::string text = DosNameText(c.name);
        std::memcpy(rec->name, text.c_str(), text.size() + 1);
        return 0;
    }
    PutWord(rec->reserved + 17, static_cast<uint32_t>(s.candidates.size()), 2);
    return -DosErrNoMoreFiles;
}

} // namespace

void ResetSearches() {
    searches.clear();
    lastSearch = 0;
}

} // namespace host::dosfs

using namespace host::dosfs;

int16_t Int21FindFirst(const char* pattern, uint16_t attr, DosFindRecord* rec) {
    host::NoteBusy();
    std::memset(rec->reserved, 0, sizeof rec->reserved);
    // The directory part is everything up to the last separator (or the
    // drive's colon); the rest is the template.
    const char* leaf = pattern;
    for (const char* p = pattern; *p; ++p)
        if (*p == '\\' || *p == '/' || (*p == ':' && p == pattern + 1)) leaf = p + 1;
    std::string dir(pattern, leaf);
    if (dir.empty() || (dir.size() == 2 && dir[1] == ':')) dir += '.';
    Resolved r;
    if (Resolve(dir.c_str(), r) != 0 || !r.exists || !r.entry.isDir) return -DosErrPathNotFound;
    DosName tmpl;
    int leafLen = static_cast<int>(std::strlen(leaf));
    if (std::strcmp(leaf, ".") == 0 || std::strcmp(leaf, "..") == 0) {
        tmpl = DotName(leafLen);
    } else {
        bool wild;
        int e = ParseName(leaf, leafLen, tmpl, wild);
        if (e == NameExtraDot) return -DosErrFileNotFound;
        if (e != NameOk) return leafLen ? -DosErrPathNotFound : -DosErrNoMoreFiles;
    }
    uint8_t mask = static_cast<uint8_t>(attr);
    rec->reserved[0] = static_cast<uint8_t>(r.drive + 1);
    std::memcpy(rec->reserved + 1, tmpl.c, 11);
    rec->reserved[12] = mask;
    // Only a mask of exactly 08h asks for the volume label; the drives of
    // this machine have none.
    if (mask == DosAttrVolume) return -DosErrNoMoreFiles;

    Search s{r.drive, {}};
    if (!r.IsRoot()) {
        std::string parent = r.entry.path.substr(0, r.entry.path.rfind('/'));
        if (NameMatches(tmpl, DotName(1))) s.candidates.push_back({DotName(1), r.entry.path});
        if (NameMatches(tmpl, DotName(2))) s.candidates.push_back({DotName(2), parent});
    }
    std::vector<HostEntryName> names = MatchingNames(r.entry.path, tmpl);
    s.candidates.insert(s.candidates.end(), std::make_move_iterator(names.begin()),
                        std::make_move_iterator(names.end()));

    uint32_t id = ++lastSearch;
    if (id == 0) id = ++lastSearch;
    if (searches.size() >= KeptSearches) searches.erase(searches.begin());
    searches[id] = std::move(s);
    PutWord(rec->reserved + 13, id, 4);
    return Continue(rec);
}

int16_t Int21FindNext(DosFindRecord* rec) {
    host::NoteBusy();
    return Continue(rec);
}
