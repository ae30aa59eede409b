// The password cipher of stored secrets: the UTF-8 bytes, padded and
// enciphered with Blowfish (ECB) under a key, written as standard Base64.
// The database library and the export tool each key it with their own
// installation setting (see cipherkey.h).
#ifndef COMMON_CIPHER_H
#define COMMON_CIPHER_H

#include <string>

#include "common/ciphertrace.h"

// Base64 text of the enciphered text. An empty text gives true and an empty
// result. On failure strOut is left as it was. pTrace may be null.
bool EncryptDataWithKey(const char* pszText, const std::string& strKey, std::string& strOut,
                        const ICipherTrace* pTrace);
// The plain text (up to its first zero byte) of a Base64 cipher text.
bool DecryptDataWithKey(const char* pszText, const std::string& strKey, std::string& strOut,
                        const ICipherTrace* pTrace);

#endif
