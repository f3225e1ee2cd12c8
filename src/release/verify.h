// The release image checked against its verification record
// (release/record.h): the record, the header and the executable part at
// start-up, the payload piece by piece while the title page waits.
#pragma once
#include <cstdint>

// The fill holds anything but zeros: a record, to be checked, or damage.
bool RecordPresent();
// With the header unscrambled and valid and RecordPresent: false when the
// fill holds anything but a whole record with zeros behind it and the mark
// (0x5A or 0) in its last byte, or when the record, the plain header or the
// executable part disagree with it. Otherwise the record's check of the
// payload is then pending. Uses the chunk buffer, which stays the check's
// until nothing is pending.
bool RecordVerified();
// True while payload bytes are left to check against the record.
bool PayloadCheckPending();
// Reads the next piece of the payload (at most 15,360 bytes, or what the
// platform's own pass takes: platform/crc32.h) from
// ReleaseHandle and checks each entry that it completes; nothing else may
// move the handle while a check is pending. False when the payload disagrees
// with the record or ends early; true, doing nothing, when nothing is pending.
bool PayloadCheckPiece();
// The rest of a pending payload check read and checked at once: false when
// the payload disagrees with the record or ends early; true when nothing is
// pending.
bool PayloadCheckFinished();
