// The wide texts and byte fields of the catalogue records in the form the
// blob columns of "rizuvu.db" store: the quote-free text form of the bytes
// (a wide text as its UTF-16 units up to, not including, its terminator).
// Fields are read through memcpy: they may sit unaligned in packed records.
#ifndef MIRELUND_POLSETT_BLOB_TEXT_H
#define MIRELUND_POLSETT_BLOB_TEXT_H

#include <common/widefield.h>
#include <platform/win32.h>

#include <cstddef>
#include <string>

#include "shared/blobtext.h"

namespace polsett {

template <size_t N>
std::string EncodeWideField(const WCHAR (&awszField)[N]) {
  return EncodeWideText(WideFieldText(awszField, N));
}

template <size_t N>
std::string EncodeByteField(const BYTE (&abField)[N]) {
  return EncodeBlobText(abField, N);
}

}  // namespace polsett

#endif
