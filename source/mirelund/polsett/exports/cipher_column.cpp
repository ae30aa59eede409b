/*
 * Password columns: reading decodes the stored blob text into UTF-16 cipher units, deciphers them
 * and copies the password into a WCHAR field; writing enciphers the field's text and stores the
 * cipher as blob text. Each clear-text copy held in a string is zeroed before the string is
 * released.
 */
#include "polsett/exports/cipher_column.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "shared/dbcipher.h"
#include "internal/internal.h"
#include "polsett/frame/blob_text.h"
#include "polsett/frame/section_call.h"

namespace polsett {

namespace {

// The clear text must not stay behind in freed memory.
void Wipe(std::u16string& wstr) { std::fill(wstr.begin(), wstr.end(), u'\0'); }

}  // namespace

bool ReadCipheredField(FieldCall& call, const char* pszText, void* pvField, size_t nChars,
                       size_t nMaxCipherUnits) {
  // The field is zeroed first, so a null text reads as an empty password, a failure leaves the
  // field empty, and the copy below is always followed by a terminator.
  std::memset(pvField, 0, nChars * sizeof(WCHAR));
  if (pszText == nullptr) return true;
  const std::u16string wstrCipher = DecodeWideText(pszText);
  std::u16string wstrPlain;
  // A limit of 0 accepts any length. An over-long cipher takes the same failure path as one that
  // does not decipher.
  const bool bFits = nMaxCipherUnits == 0 || wstrCipher.size() <= nMaxCipherUnits;
  if (!bFits || !DecryptDataW(wstrCipher.c_str(), wstrPlain)) {
    call.Log(DBLOG_DEBUG, "DecryptDataW() failed...");
    call.SetError(ERR_MIRELUND_INVALID_PARAM);
    return false;
  }
  // The password ends at its first NUL, or at the string's end when there is none (find gives
  // npos). At most nChars-1 units are kept, so nChars must be at least 1. For example, a 12-unit
  // password in a WCHAR[8] field keeps at most 7 units.
  const size_t nKeep = FitWideUnits(call, "Password", wstrPlain.data(),
                                    std::min(wstrPlain.find(u'\0'), wstrPlain.size()), nChars - 1);
  std::memcpy(pvField, wstrPlain.data(), nKeep * sizeof(WCHAR));
  Wipe(wstrPlain);
  return true;
}

bool CipheredFieldValue(FieldCall& call, const void* pvField, size_t nChars,
                        mirelund_sql::SqlValue* pValue) {
  // The field's text is taken as a string so that it can be enciphered.
  std::u16string wstrPlain = WideFieldText(pvField, nChars);
  std::u16string wstrCipher;
  const bool bOk = EncryptDataW(wstrPlain.c_str(), wstrCipher);
  // The clear text is wiped before the result is checked, so both the success and the failure path
  // clear it.
  Wipe(wstrPlain);
  if (!bOk) {
    call.Log(DBLOG_ERROR, "EncryptDataW() Failed.");
    call.SetError(ERR_MIRELUND_INVALID_PARAM);
    return false;
  }
  *pValue = mirelund_sql::SqlValue(EncodeWideText(wstrCipher));
  return true;
}

}  // namespace polsett
