/*
 * Enciphers a text with the export tool's key, then blanks the local copy of the key.
 */
#include "lodestow_policy/toolcipher.h"

#include <common/cipher.h>
#include <common/cipherkey.h>

bool EncryptData(const char* pszText, std::string* pstrOut) {
  if (!pszText || !pstrOut) return false;
  std::string strKey = GetCipherKey(CipherKeyKind::ExportTool);
  const bool bOk = EncryptDataWithKey(pszText, strKey, *pstrOut, nullptr);
  strKey.assign(strKey.size(), '\0');
  return bOk;
}
