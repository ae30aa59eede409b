// The quote-free text form in which the blob columns of "rizuvu.db" hold
// bytes, and wide texts in that form: their UTF-16 units up to, not
// including, the terminator.
#ifndef MIRELUND_SHARED_BLOBTEXT_H
#define MIRELUND_SHARED_BLOBTEXT_H

#include <cstddef>
#include <string>

// The text form of cbBytes bytes.
std::string EncodeBlobText(const void* pBytes, size_t cbBytes);

// The text form of a wide text.
std::string EncodeWideText(const std::u16string& wstrText);

// A wide text back from its text form, up to its first zero unit (an empty
// text for NULL); a malformed text throws CppSQLite3Exception ("Cannot
// decode binary").
std::u16string DecodeWideText(const char* pszEncoded);

// A wide text back from its text form with every unit, zeros too; an odd
// last byte is dropped. Throws CppSQLite3Exception ("Cannot decode binary")
// for a malformed text.
std::u16string WideFromBlobText(const char* pszBlobText);
// The same for a text of at most cbMax decoded bytes: false, wstrText
// untouched, when it holds more. After a throw wstrText holds no text of
// use.
bool WideFromBoundedBlobText(const char* pszBlobText, size_t cbMax, std::u16string& wstrText);

#endif
