// Converters between stored values and the fixed fields of the records:
// IPv6 text to words, and the bounded copies the row readers use. A value
// longer than its field is cut to the field and the cut is logged under the
// column's name; nothing is ever written past a field.
#ifndef MIRELUND_FIELDCONV_H
#define MIRELUND_FIELDCONV_H

#include <platform/types.h>

#include <cstddef>
#include <cstdint>
#include <string>

// Only the full form (eight groups of four hexadecimal digits, at least 39
// characters) is taken: a shorter text gives false and leaves the words as
// they were. The text is split at ':' (empty pieces skipped), each piece
// read as a hexadecimal number cut to 16 bits (0 when it is not a number),
// at most eight words written; words after the last piece keep their
// values. A text of 260 characters or more is read from its first 259.
bool ConvertIPv6StringToWords(const char* pszText, WORD wWords[8]);

// The decimal value of a stored integer text; 0 for NULL or no number.
int64_t ParseInt64Text(const char* pszText);
// The same read as atoi reads it, a signed 32-bit value: a value past the
// range stops at its ends.
int ParseInt32Text(const char* pszText);
// The same read as an unsigned 64-bit value, as strtoull reads it (a bit
// mask stored in a BIGINT UNSIGNED column); 0 for NULL.
uint64_t ParseUInt64Text(const char* pszText);

// A stored integer into an integer field of cbField bytes (1, 2, 4 or 8),
// cut to its width; the field may sit unaligned in a packed record.
void StoreIntegerField(void* pvField, size_t cbField, int64_t llValue);

// The values an integer field of cbField bytes (1, 2 or 4) takes without a
// cut, signed or not: from the signed type's lowest to the unsigned type's
// highest.
int64_t IntegerFieldLowest(size_t cbField);
int64_t IntegerFieldHighest(size_t cbField);
bool FitsIntegerField(int64_t llValue, size_t cbField);
// The values an unsigned field of cbField bytes takes whole: 0 to its
// highest (the records' integer fields are unsigned, -1 would read 255).
bool FitsUnsignedField(int64_t llValue, size_t cbField);

// Text with its terminator into a char field of cbField bytes; a longer
// text is cut to cbField - 1 bytes. With bKeepUtf8 a cut never splits a
// UTF-8 sequence. A null text leaves the field unchanged.
void CopyTextToField(const char* pszColumn, const char* pszText, char* pszField, size_t cbField,
                     bool bKeepUtf8 = false);

// The first cbData bytes of a value into a raw field of cbField bytes; the
// bytes past the value keep what they held.
void CopyBytesToField(const char* pszColumn, const void* pData, size_t cbData, void* pField,
                      size_t cbField);

// The wide fields below are given as untyped pointers: they sit unaligned
// in the packed records.

// A UTF-16 text into a field of cchField characters with its terminator.
// A text that does not fit is cut (never inside a surrogate pair) and the
// cut is logged, with pszCutLine as well when it is given.
void CopyWideToField(const char* pszColumn, const std::u16string& wstrText, void* pvField,
                     size_t cchField, const char* pszCutLine = nullptr);

// UTF-8 text into a UTF-16 field as CopyWideToField copies it. False, with
// the field unchanged, when the text is null or not convertible.
bool CopyUtf8ToWideField(const char* pszColumn, const char* pszText, void* pvField,
                         size_t cchField, const char* pszCutLine = nullptr);

// Text of the ANSI code page into a UTF-16 field of cchField characters;
// a text that does not fit leaves the field unchanged (and is logged).
bool CopyAnsiToWideField(const char* pszColumn, const char* pszText, void* pvField,
                         size_t cchField);

// Server names are upper-cased by ASCII letters only: host names compare
// without regard to case only over ASCII, and any other character stays as
// it was written.
void UpperAsciiLetters(std::u16string& wstrText);
bool EqualIgnoringAsciiCase(const std::u16string& wstrA, const std::u16string& wstrB);

// Overwrites a clear-text password before its memory is given back.
void WipeText(std::u16string& wstrText);

#endif
