// The program's entry: start-up and validation of the release image.
#pragma once

#include "platform/entry.h"

// The unscrambled header in the header buffer describes a valid release of
// ReleaseImageSize bytes.
bool HeaderValid();
// The unscrambled header of an image without a verification record: the
// total size is ReleaseImageSize and each entry lies inside the file.
bool EntriesInsideImage();
// The executable part in the header buffer is an MZ program that declares
// the whole executable part.
bool ExecutablePartValid();
