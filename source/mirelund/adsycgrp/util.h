// What the synchronisation and migration exports share: their error codes
// and the bounded copies between stored values and the fixed fields of their
// records. (The pooled handle and the MySQL transaction are dbscope's.)
#ifndef MIRELUND_ADSYCGRP_UTIL_H
#define MIRELUND_ADSYCGRP_UTIL_H

#include <platform/win32.h>

#include <cstddef>
#include <string>

#include "wrappers/CppMySql.h"

namespace adsync {

// Error codes of these exports beyond the core's (internal.h).
constexpr DWORD kErrInsert = 6;
constexpr DWORD kErrUpdate = 7;
constexpr DWORD kErrDelete = 8;

// The text of a UTF-16 field of cchField characters, up to its terminator or
// its end. The field may sit unaligned in a packed record.
std::u16string WideField(const void* pvField, size_t cchField);
// Copies at most cchField - 1 characters and a terminator into the field (a
// cut never splits a surrogate pair); false when the text was cut.
bool SetWideField(void* pvField, size_t cchField, const std::u16string& wstrText);
// The text of a char field of cbField bytes, up to its terminator or end.
std::string NarrowField(const char* pszField, size_t cbField);
// Copies at most cbField - 1 bytes and zero-fills the rest of the field.
void SetNarrowField(char* pszField, size_t cbField, const char* pszText);
// The value's first min(cbValue, cbField) bytes; the rest keeps its bytes.
void SetBytesField(void* pvField, size_t cbField, const void* pvValue, size_t cbValue);

// UTF-16 text as UTF-8; false when it can't be converted.
bool ToUtf8(const std::u16string& wstrText, std::string& strOut);
// The stored UTF-8 text of a column as UTF-16; false for NULL or a text
// that can't be converted.
bool ColumnWide(CppMySqlTable& tbl, const char* pszColumn, std::u16string& wstrOut);
// The column of an integer, cut to 16 bits (NULL and non-numbers read 0).
WORD ColumnWord(CppMySqlTable& tbl, const char* pszColumn);

}  // namespace adsync

#endif
