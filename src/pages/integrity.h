// The integrity test of the release archive.
#pragma once
#include <cstdint>

#include "platform/pstring.h"
#include "release/signature.h"

// Tests the archive archiveName (as the directory search found it, in
// ReleaseDirectory) of size bytes. Returns after a pass, or when the user
// chose to install anyway; Esc on the warning page cancels the installation.
void IntegrityTest(const char* archiveName, int32_t size);
