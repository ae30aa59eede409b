// The wide texts and byte fields of the catalogue records in the form the
// blob columns of "rizuvu.db" store: the quote-free text form of the bytes
// (a wide text as its UTF-16 units up to, not including, its terminator).
// Fields are read through memcpy: they may sit unaligned in packed records.
#ifndef MIRELUND_POLSETT_BLOB_TEXT_H
#define MIRELUND_POLSETT_BLOB_TEXT_H

#include <platform/win32.h>

#include <cstddef>
#include <string>

namespace polsett {

// The units of a wide field of cchField characters up to its terminator (or
// the whole field when it has none).
std::u16string WideFieldText(const void* pvField, size_t cchField);

// The text form of cbBytes bytes.
std::string EncodeBlobText(const void* pBytes, size_t cbBytes);

// The text form of a wide text.
std::string EncodeWideText(const std::u16string& wstrText);

// A wide text back from its text form, up to its first zero unit; a
// malformed text throws CppSQLite3Exception ("Cannot decode binary").
std::u16string DecodeWideText(const char* pszEncoded);

template <size_t N>
std::u16string WideFieldText(const WCHAR (&awszField)[N]) {
  return WideFieldText(awszField, N);
}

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
