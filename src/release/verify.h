// The check of the payload against the verification record (release/record.h).
#pragma once

// With the header unscrambled and valid: true when the image has no record,
// or when the record, the plain header and the plain bytes of every entry,
// read once from ReleaseHandle, all agree with it. Uses the chunk buffer.
bool PayloadVerified();
