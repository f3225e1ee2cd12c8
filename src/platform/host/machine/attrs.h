// Inside the virtual machine's file services: the attribute byte of an
// entry and the store of the bits outside the mode (attrs.cpp). Above names
// and paths (names.h).
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "platform/host/machine/names.h"

namespace host::dosfs {

// The attribute byte of an entry: read-only from the owner write bit (files),
// hidden, system and archive from user.DOSATTRIB or the fallback table.
uint8_t EntryAttr(const Entry& e);
// Stores the hidden, system and archive bits (for directories the read-only
// bit too) of attr; fd may be -1 to go by path.
void StoreAttrBits(const std::string& path, int fd, const struct stat& st, bool isDir,
                   uint8_t attr);
uint8_t StoredAttrBits(const std::string& path, int fd, const struct stat& st, bool isDir);
void ForgetAttrs(const struct stat& st); // a file was deleted
void ResetAttrs();
// Keeps attributes in the table only, as where the filesystem refuses user
// xattrs (for tests on filesystems that take them); ResetAttrs ends it.
void KeepAttrsInTable(bool on);
bool SetWritable(const std::string& path, bool writable);

} // namespace host::dosfs
