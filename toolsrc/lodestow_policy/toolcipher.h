// The export tool's password cipher: the shared cipher core keyed with the
// installation's ExportKey setting (common/cipherkey.h), so the importing
// release can decipher what the export holds. It writes no log lines: they
// could carry the key or a password.
#ifndef LODESTOW_TOOLCIPHER_H
#define LODESTOW_TOOLCIPHER_H

#include <string>

// The standard Base64 text of the enciphered UTF-8 text into *pstrOut. A
// null text or output gives false; an empty text clears the output and
// gives true; on failure the output is left as it was.
bool EncryptData(const char* pszText, std::string* pstrOut);

#endif
