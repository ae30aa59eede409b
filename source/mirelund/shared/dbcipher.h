// The password cipher of the database library: every stored password and
// secret setting is kept as the text these functions make (Blowfish in ECB
// mode under the library's key, then Base64). The key is the installation
// setting LibraryKey (see common/cipherkey.h).
//
// Failures give false, leave the out string as it was and log a line at the
// error level; the secret itself is never logged.
#ifndef MIRELUND_DBCIPHER_H
#define MIRELUND_DBCIPHER_H

#include <platform/types.h>

#include <cstddef>
#include <string>

bool EncryptData(const char* pszText, std::string& strOut);
bool DecryptData(const char* pszText, std::string& strOut);
// UTF-16 text, enciphered as UTF-8; the Base64 result as UTF-16.
bool EncryptDataW(const WCHAR* pcwszText, std::u16string& wstrOut);
bool DecryptDataW(const WCHAR* pcwszText, std::u16string& wstrOut);

// DecryptDataW for a run of many texts (the passwords of a file checked
// before an import): the key is read once, when the run is made, and the
// cipher's own lines (its steps and its failures) are left out. The key's
// copy is wiped when the run ends.
class CDecipherRun {
 public:
  CDecipherRun();
  ~CDecipherRun();
  CDecipherRun(const CDecipherRun&) = delete;
  CDecipherRun& operator=(const CDecipherRun&) = delete;

  bool DecryptW(const WCHAR* pcwszText, std::u16string& wstrOut) const;
  // Whether the text deciphers as DecryptW deciphers it, and the length in
  // UTF-16 units of the plain text DecryptW would give. The plain text
  // stays in the run's own buffer only while it is measured, and is wiped.
  bool PlainUnits(const WCHAR* pcwszText, size_t& cchPlain);

 private:
  std::string m_strKey;
  // Reused from text to text: a run checks thousands of passwords.
  std::string m_strCipher;
  std::string m_strPlain;
};

#endif
