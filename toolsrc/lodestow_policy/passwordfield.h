// The passwords of the policy document: held in clear in the settings
// records, written enciphered with the tool's EncryptData.
#ifndef LODESTOW_PASSWORDFIELD_H
#define LODESTOW_PASSWORDFIELD_H

#include "lodestow_policy/jsonfields.h"
#include "lodestow_policy/toollog.h"

// Writes the Base64 cipher text of the UTF-16 field (cchField characters)
// under pszKey ("" for an empty password). When it cannot be enciphered,
// logs "Encryption failed, Exit." (level 1), writes nothing and gives
// false. The clear copies it makes are wiped before it returns.
bool WritePasswordField(CJsonOut& out, CToolLog& log, const char* pszKey, const void* pvField,
                        size_t cchField);

#endif
