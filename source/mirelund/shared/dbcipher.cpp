/*
 * Wraps the cipher library's keyed encrypt and decrypt with the library key, and sends the
 * cipher's trace lines to the event log. The narrow functions pass straight through to the cipher.
 * The wide ones convert UTF-16 to UTF-8, call the cipher, and convert back, overwriting the
 * intermediate UTF-8 plain text. CDecipherRun reads the key once, reuses its buffers from text to
 * text, passes no trace, and overwrites the key and the plain-text buffer when it is destroyed.
 */
#include "shared/dbcipher.h"

#include <common/cipher.h>
#include <common/cipherkey.h>

#include <cstring>

#include "shared/dblog.h"
#include "shared/textconv.h"

namespace {

// The cipher's own lines carry the cipher's source file name.
class EventLogTrace : public ICipherTrace {
public:
  // Each cipher line is written at the level the cipher chose, with the cipher's function and line
  // number, under this library's module name.
  void Trace(DWORD dwLevel, const char* pszFunction, unsigned uLine,
             const char* pszMessage) const override {
    WriteToLogExA(dwLevel, "mirelund.dll", pszFunction, "blowfish.cpp", uLine, "%s", pszMessage);
  }
};

// One object with no members, passed by address to every call made under the library key.
const EventLogTrace g_trace;

// The wide form of DecryptData under strKey; the cipher's lines go to
// pTrace (none when null), this function's own to the log.
bool DecryptWide(const WCHAR* pcwszText, const std::string& strKey, const ICipherTrace* pTrace,
                 std::u16string& wstrOut) {
  // Each failure returns before wstrOut is touched.
  if (!pcwszText) {
    DBLOG(DBLOG_ERROR, "Invalid parameter...");
    return false;
  }
  std::string strCipher;
  if (!ConvertWideCharToUTF8(pcwszText, strCipher)) {
    DBLOG(DBLOG_ERROR, "ConvertWideCharToUTF8() failed for strEncode...");
    return false;
  }
  std::string strPlain;
  if (!DecryptDataWithKey(strCipher.c_str(), strKey, strPlain, pTrace)) {
    // A run passes no trace, so neither the cipher nor this function logs a failed decipher during
    // a run.
    if (pTrace != nullptr) DBLOG(DBLOG_ERROR, "DecryptData failed...");
    return false;
  }
  std::u16string wstrPlain;
  bool bOk = ConvertUTF8ToWString(strPlain, wstrPlain);
  // Overwritten before bOk is checked, so the UTF-8 plain text is cleared on both the failure and
  // the success path.
  strPlain.assign(strPlain.size(), '\0');
  if (!bOk) {
    DBLOG(DBLOG_ERROR, "ConvertUTF8ToWString() failed...");
    return false;
  }
  // The swap makes wstrOut change only on full success.
  wstrOut.swap(wstrPlain);
  return true;
}

// Zeroes a text that held a secret; its buffer stays for the next.
void WipeNarrow(std::string& strText) {
  // explicit_bzero is used because the compiler cannot drop it as a store to a buffer no longer
  // read, as it could a plain memset; clear then keeps the capacity for reuse.
  explicit_bzero(&strText[0], strText.size());
  strText.clear();
}

}  // namespace

bool EncryptData(const char* pszText, std::string& strOut) {
  // The key is fetched again on every call, unlike in CDecipherRun.
  return EncryptDataWithKey(pszText, GetCipherKey(CipherKeyKind::Library), strOut, &g_trace);
}

bool DecryptData(const char* pszText, std::string& strOut) {
  return DecryptDataWithKey(pszText, GetCipherKey(CipherKeyKind::Library), strOut, &g_trace);
}

bool EncryptDataW(const WCHAR* pcwszText, std::u16string& wstrOut) {
  if (!pcwszText) {
    DBLOG(DBLOG_ERROR, "Invalid parameter...");
    return false;
  }
  std::string strPlain;
  if (!ConvertWideCharToUTF8(pcwszText, strPlain)) {
    DBLOG(DBLOG_ERROR, "ConvertWideCharToUTF8() failed for strPlainText...");
    return false;
  }
  std::string strCipher;
  bool bOk = EncryptData(strPlain.c_str(), strCipher);
  // The plain text must not stay behind in freed memory.
  strPlain.assign(strPlain.size(), '\0');
  if (!bOk) {
    DBLOG(DBLOG_ERROR, "EncryptData failed...");
    return false;
  }
  std::u16string wstrCipher;
  if (!ConvertUTF8ToWString(strCipher, wstrCipher)) {
    DBLOG(DBLOG_ERROR, "ConvertUTF8ToWString() failed...");
    return false;
  }
  wstrOut.swap(wstrCipher);
  return true;
}

bool DecryptDataW(const WCHAR* pcwszText, std::u16string& wstrOut) {
  return DecryptWide(pcwszText, GetCipherKey(CipherKeyKind::Library), &g_trace, wstrOut);
}

CDecipherRun::CDecipherRun() : m_strKey(GetCipherKey(CipherKeyKind::Library)) {}

CDecipherRun::~CDecipherRun() {
  // Assigning the same length overwrites the key's bytes in place, without reallocating.
  m_strKey.assign(m_strKey.size(), '\0');
  WipeNarrow(m_strPlain);
}

bool CDecipherRun::DecryptW(const WCHAR* pcwszText, std::u16string& wstrOut) const {
  return DecryptWide(pcwszText, m_strKey, nullptr, wstrOut);
}

bool CDecipherRun::PlainUnits(const WCHAR* pcwszText, size_t& cchPlain) {
  // m_strCipher keeps its capacity between texts; afterwards it holds only the enciphered text.
  if (!pcwszText || !ConvertWideCharToUTF8(pcwszText, m_strCipher)) return false;
  // The && skips the measurement when deciphering fails, so cchPlain is set only on a successful
  // decipher.
  const bool bDeciphered = DecryptDataWithKey(m_strCipher.c_str(), m_strKey, m_strPlain, nullptr) &&
                           Utf16Length(m_strPlain.c_str(), cchPlain);
  // The plain text is wiped whatever the result, including a half-written one left by a failed
  // measurement.
  WipeNarrow(m_strPlain);
  return bDeciphered;
}
