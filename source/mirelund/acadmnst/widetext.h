// UTF-16 texts of the settings records: the fixed fields they sit in
// (unaligned, in packed records), the blob text they are stored as, and
// the ASCII case rules of user and server names.
#ifndef MIRELUND_ACADMNST_WIDETEXT_H
#define MIRELUND_ACADMNST_WIDETEXT_H

#include <common/widefield.h>
#include <platform/types.h>

#include <cstddef>
#include <string>

#include "shared/blobtext.h"
#include "shared/fieldconv.h"
#include "shared/fieldtext.h"

// Characters of a UTF-16 field of a packed record (std::size would bind a
// reference to the unaligned array).
#define WIDE_CHARS(field) (sizeof(field) / sizeof(WCHAR))

// WideFieldText (a field's text up to its first NUL) comes from
// common/widefield.h; CopyWideToField, WipeText, UpperAsciiLetters and
// EqualIgnoringAsciiCase from shared/fieldconv.h,
// WideFromBlobText and WideFromBoundedBlobText from shared/blobtext.h.

// The UTF-8 form of a field's text; false, logged, for a text that is no
// valid UTF-16.
bool WideFieldUtf8(const void* pvField, size_t cchField, std::string& strOut);

// FieldText (a char field's text up to its first NUL) comes from
// shared/fieldtext.h.

#endif
