// GUID text for new policies, groups and other records, and the resource
// library "dorwin.dll" with the localised names of the default records.
#ifndef MIRELUND_GUIDRES_H
#define MIRELUND_GUIDRES_H

#include <platform/types.h>

// Writes the 36-character lower-case 8-4-4-4-12 text and its terminator
// into a buffer of at least 37 bytes; on failure the buffer is unchanged.
bool GenerateGUID(char* pszGuid);

// Loads a file of the server's root folder as a data file (its code is never
// run); read strings with LoadStringW and release it with FreeLibrary. NULL
// when the root folder can't be read or the file can't be loaded.
HMODULE LoadLibraryFile(const WCHAR* pcwszFile);

#endif
