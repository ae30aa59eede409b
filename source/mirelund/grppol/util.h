// Small pieces the policy and group code shares: a scoped prepared MySQL
// statement, the text form of names and blocks, and the copies between
// stored values and the packed record fields. Scoped connections and
// transactions are dbscope's.
#ifndef MIRELUND_GRPPOL_UTIL_H
#define MIRELUND_GRPPOL_UTIL_H

#include <common/widefield.h>
#include <platform/win32.h>

#include <cstddef>
#include <string>

#include "wrappers/CppMySql.h"
#include "wrappers/CppSQLite3.h"
#include "shared/blobtext.h"
#include "shared/dblog.h"
#include "shared/fieldconv.h"
#include "shared/exportentry.h"
#include "shared/prepared.h"

namespace grppol {

// How a policy export opens (exportentry::Open): "Entry.", a null pdwError
// refused, then a null input with code 1.
inline constexpr exportentry::ExportOpening kPolicyOpening =
    exportentry::kOpening.NullError("pdwError == NULL.").Missing("NULL parameter found.");
// A policy or group name MySQL can mirror: characters of the Basic
// Multilingual Plane only. Another name is refused with code 1 and a log
// line under the export's name, before anything is written: the mirror
// could never hold it.
bool AcceptMirrorableName(const mirelund_log::Site& site, const std::u16string& wstrName,
                          DWORD* pdwError);
// Opens the process-wide SQLite files; a failure keeps OpenDatabase's code.
bool OpenSharedDatabase(const mirelund_log::Site& site, DWORD* pdwError);

// WideFieldLength and WideFieldText (reading such fields) come from
// common/widefield.h.

// Copies a text into a field of cchField characters: at most cchField - 1
// characters and always a terminator; the rest of the field is zero.
void SetWideField(void* pvField, size_t cchField, const std::u16string& wstrText);

// EncodeWideText, DecodeWideText and EncodeBlobText (the text forms of
// names and raw bytes) come from shared/blobtext.h.

// Decodes a stored text form into a zeroed field of cbField bytes (at most
// cbField bytes). With bText the last UTF-16 unit of the field is kept zero,
// so that the field always holds a terminated text. A null value leaves the
// field zero; a malformed one throws CppSQLite3Exception.
void DecodeToField(const char* pszEncoded, void* pvField, size_t cbField, bool bText);

// UTF-8 text into a UTF-16 field of cchField characters; a text that can't
// be converted or doesn't fit leaves the field empty (false).
bool Utf8ToWideField(const char* pszText, void* pvField, size_t cchField);
// UTF-16 text as UTF-8; false when it can't be converted.
bool WideToUtf8(const std::u16string& wstrText, std::string& strOut);

// Text with its terminator into a char field: at most cbField - 1
// characters, the rest zero. A null text gives an empty field.
void SetCharField(char* pszField, size_t cbField, const char* pszText);

}  // namespace grppol

#endif
