// Password columns. The record holds a password in clear in a WCHAR[N]
// field; its column holds the blob text form of the UTF-16 units of the
// password's EncryptDataW cipher text, so no clear password reaches the
// file. The cipher takes no random input: one password is always stored as
// the same text.
//
//   POLSETT_CIPHERED(INTERNET_SETTINGS, Password).LogNull()
//
// Reading takes the whole stored cipher text, deciphers it and copies at
// most N-1 characters of the password into the field (a longer one is cut
// at a character boundary). A text that does not decipher fails the reader
// with "DecryptDataW() failed..." (level 8), a password that does not
// encipher the writer with "EncryptDataW() Failed." (level 1); both set
// code 1.
#ifndef MIRELUND_POLSETT_CIPHER_COLUMN_H
#define MIRELUND_POLSETT_CIPHER_COLUMN_H

#include <platform/win32.h>

#include <cstddef>

#include "polsett/frame/columns.h"

namespace polsett {

// The read of a WCHAR[nChars] password field. A cipher text of more than
// nMaxCipherUnits UTF-16 units (0: any length) fails like one that does not
// decipher.
bool ReadCipheredField(FieldCall& call, const char* pszText, void* pvField, size_t nChars,
                       size_t nMaxCipherUnits = 0);
// The stored form of a WCHAR[nChars] password field.
bool CipheredFieldValue(FieldCall& call, const void* pvField, size_t nChars,
                        mirelund_sql::SqlValue* pValue);

template <size_t cbField>
bool ReadCiphered(FieldCall& call, const char* pszText, void* pvField) {
  return ReadCipheredField(call, pszText, pvField, cbField / sizeof(WCHAR));
}
template <size_t cbField>
bool CipheredValue(FieldCall& call, const void* pvField, mirelund_sql::SqlValue* pValue) {
  return CipheredFieldValue(call, pvField, cbField / sizeof(WCHAR), pValue);
}

}  // namespace polsett

// The password field (WCHAR[N]) of Record, in the column of its name.
#define POLSETT_CIPHERED(Record, field)                                       \
  POLSETT_FIELD(Record, field)                                                \
      .Hooks(&::polsett::ReadCiphered<sizeof(std::declval<Record&>().field)>, \
             &::polsett::CipheredValue<sizeof(std::declval<Record&>().field)>)

#endif
