// Opening the host files of a drive without following links: each name is
// opened relative to its directory, which is opened relative to the drive's
// root and never leads out of it (openat2 with RESOLVE_BENEATH, or a walk
// of O_NOFOLLOW opens where the kernel lacks openat2). The last name never
// passes through a symbolic link. So a link planted under a name, or one
// swapped in while the machine looks, never takes a write elsewhere.
#pragma once
#include <sys/types.h>

#include <string>

#include "platform/host/unique_fd.h"

namespace host::dosfs {

// The directory hostDir below (or at) root, as a descriptor for the *at
// calls; invalid with errno set when it cannot be reached beneath root.
UniqueFd OpenDirBeneath(const std::string& root, const std::string& hostDir);

// Opens path, below root, for reading; links are followed while they stay
// below root (without openat2: the path as it is). -1 with errno set.
int OpenForReading(const std::string& root, const std::string& path, int flags);

// Opens name in the directory dirFd with flags (O_NOFOLLOW and O_CLOEXEC are
// added) and mode, never through a link; -1 with errno set (ELOOP for a
// link).
int OpenLeaf(int dirFd, const std::string& name, int flags, mode_t mode);

// Puts a copy of name's file in place of name (see ReplaceLeaf), so that a
// file with other hard links can be written without changing them; the
// copy is opened with flags. -1 with errno set.
int CopyOverLeaf(int dirFd, const std::string& name, int flags);

// Puts a new, empty file in place of name in dirFd, whatever name is now (a
// symbolic link, a file with other hard links): made under a name of its
// own, then renamed over name, so nothing that name led to is changed.
// Opened read and write; -1 with errno set.
int ReplaceLeaf(int dirFd, const std::string& name, mode_t mode);

// Opens the existing file at path, below root, for writing (flags), through
// no link (a symbolic link there is refused); a file with other hard links
// is first replaced by a copy of its own (CopyOverLeaf), so they keep what
// they hold. -1 with errno set.
int OpenForWriting(const std::string& root, const std::string& path, int flags);

// An empty file at path, below root, opened read and write through no
// link. When exists is false the name must still be free (a link that
// leads out of the drive, which DOS does not see, keeps it: EEXIST). Over
// a name that DOS sees, a file that has no other name is cut to nothing; a
// symbolic link (one planted, or one swapped in meanwhile) or a file with
// other hard links is replaced by a new file (ReplaceLeaf), so that what
// it led to stays as it was. -1 with errno set.
int CreateBeneath(const std::string& root, const std::string& path, bool exists);

} // namespace host::dosfs
