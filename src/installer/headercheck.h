// The checks of the release image's head in the header buffer: at start-up,
// and again once the programs of an upgrade have run.
#pragma once

// The unscrambled header in the header buffer describes a valid release of
// ReleaseImageSize bytes.
bool HeaderValid();
// The unscrambled header of an image without a verification record: the
// total size is ReleaseImageSize and each entry lies inside the file.
bool EntriesInsideImage();
// The executable part in the header buffer is an MZ program that declares
// the whole executable part.
bool ExecutablePartValid();
// After the programs of an upgrade ran: the first HeaderReadLength bytes of
// the image read into the header buffer again and unscrambled (under DOS a
// child may have been loaded over them), checked as at start-up and, with a
// record, the whole payload with them (a child may have changed the image),
// and kind put back in element 0 as the InstallKind. Stops with
// exit code 200 when a child kept the installer's memory or the image no
// longer passes.
void HeaderReadAgain(char kind);

// Set at start-up: the image carries a verification record (RecordPresent).
extern bool ImageRecorded;
// With a record (ImageRecorded): ExecutablePartValid, HeaderValid and
// RecordVerified, which leaves the payload's check pending; without one,
// EntriesInsideImage.
bool ImageChecked();
