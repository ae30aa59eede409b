// The one way the export tool writes a JSON file: the text an exporter built
// (pretty or not) is parsed and written compact, as one line without a final
// line end, UTF-8 without byte-order mark, non-ASCII characters as raw bytes.
// Bytes of the text that are not UTF-8 (narrow fields hold what was stored)
// are replaced by U+FFFD (utf8text.h), so every file is valid UTF-8.
// The file is readable by its owner only and is replaced whole or not at all
// (ownerfile.h).
//
// An exporter that has nothing to write leaves its text empty and its caller
// writes no file; an empty text handed here is a parse failure.
#ifndef LODESTOW_JSONFILE_H
#define LODESTOW_JSONFILE_H

#include <platform/win32.h>

#include <string>

// False when the text does not parse (nothing is written) or the file
// cannot be created or written; each failure writes a log line (level 1)
// under "WriteJsonFile" naming the path and the cause.
bool WriteJsonFile(const std::u16string& wstrPath, const std::string& strJson);

#endif
