// The web-console users carried between servers in an export file
// (ExportType 5, prefix "userex"; see acpolset/exportdb.h). Users of
// UserType 0, the server's own administrators, never leave a server and are
// never changed by a file.
#ifndef MIRELUND_ACADMNST_WEBUSERS_TRANSFER_H
#define MIRELUND_ACADMNST_WEBUSERS_TRANSFER_H

#include <platform/win32.h>

// Every user of "hestoril.db" whose UserType is not 0, rows as stored, into
// a new export file whose path goes to the caller's buffer of dwCapacity
// characters. Codes as the settings exports (acpolset/acpolset.h).
ORV_EXPORT bool WINAPI DBExportWebConUser(WCHAR* pwszExportFile, DWORD dwCapacity,
                                          DWORD* pdwError);

// Adds the file's users to "hestoril.db", or updates a stored user of the
// same name (ASCII letters matched without regard to case; the stored name
// kept), one transaction per user. A new user gets PendingTask 32, an
// updated one 64 (its lock state kept). Passwords of files from before
// "7.0" arrive in plain text and are stored encrypted. A stored user of
// UserType 0 is left as it is (logged). The file is only read, never made:
// a missing path gives 4. Other codes: 1 bad argument, wrong type, a user
// that cannot be written (name over 1024 or plain password over 520 bytes,
// an SQL error; the users before it stay); 11 no marker row; 15 UTF-8; 16
// a file from a newer product; OpenDatabase's codes.
ORV_EXPORT bool WINAPI DBImportWebConUser(const WCHAR* pwszImportFile, DWORD* pdwError);

#endif
