// Writing a whole file the export holds: the files carry encrypted
// passwords, so only their owner may read them, and a file is either
// written completely or not changed at all.
#ifndef LODESTOW_OWNERFILE_H
#define LODESTOW_OWNERFILE_H

#include <platform/win32.h>

#include <cstddef>
#include <string>

enum class FileWriteResult {
  Written,
  OpenFailed,   // the file could not be created (missing or read-only folder)
  WriteFailed,  // the bytes or the replacement did not reach the disk
};

// Writes the bytes into a temporary file beside it (tempfiles.h; created
// new, owner read and write only), then renames it over the path, replacing a file of that name. On
// failure the path keeps its old file (or stays absent), the temporary file
// is removed and the last error tells why.
FileWriteResult WriteOwnerOnlyFile(const std::u16string& wstrPath, const void* pData,
                                   size_t nBytes);

#endif
