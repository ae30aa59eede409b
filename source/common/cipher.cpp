#include "common/cipher.h"

#include <cstring>
#include <memory>
#include <vector>

#include "common/base64.h"
#include "common/blowfish.h"

namespace {

// Working buffers hold plain text: zero them before they are freed. The
// texts of passwords fit the buffer's own bytes, so most calls allocate
// nothing.
class SecretBuffer {
public:
  explicit SecretBuffer(size_t n) : m_nSize(n) {
    if (n > sizeof(m_abShort))
      m_long.assign(n, 0);
    else
      std::memset(m_abShort, 0, n);
  }
  SecretBuffer(const SecretBuffer&) = delete;
  SecretBuffer& operator=(const SecretBuffer&) = delete;
  ~SecretBuffer() { explicit_bzero(data(), m_nSize); }
  BYTE* data() { return m_long.empty() ? m_abShort : m_long.data(); }
  char* text() { return reinterpret_cast<char*>(data()); }
  DWORD size() const { return static_cast<DWORD>(m_nSize); }

private:
  size_t m_nSize;
  BYTE m_abShort[256];
  std::vector<BYTE> m_long;
};

class Tracer {
public:
  Tracer(const ICipherTrace* pTrace, const char* pszFunction)
      : m_pTrace(pTrace), m_pszFunction(pszFunction) {}
  void operator()(DWORD dwLevel, unsigned uLine, const char* pszMessage) const {
    if (m_pTrace) m_pTrace->Trace(dwLevel, m_pszFunction, uLine, pszMessage);
  }

private:
  const ICipherTrace* m_pTrace;
  const char* m_pszFunction;
};

// Making a key schedule enciphers 521 blocks, far more than a stored
// password's own: each thread keeps the schedule of the last key and trace it
// used and makes a new one only when they change. The key's copy and the
// schedule are wiped when replaced and when the thread ends.
class KeptSchedule {
public:
  KeptSchedule() = default;
  KeptSchedule(const KeptSchedule&) = delete;
  KeptSchedule& operator=(const KeptSchedule&) = delete;
  ~KeptSchedule() { Forget(); }

  const CBlowFish& For(const std::string& strKey, const ICipherTrace* pTrace) {
    if (!m_pCipher || m_pTrace != pTrace || m_strKey != strKey) {
      Forget();
      m_pCipher = std::make_unique<CBlowFish>(pTrace);
      m_pCipher->SetKey(reinterpret_cast<const BYTE*>(strKey.data()),
                        static_cast<DWORD>(strKey.size()));
      m_strKey = strKey;
      m_pTrace = pTrace;
    }
    return *m_pCipher;
  }

private:
  void Forget() {
    volatile char* p = m_strKey.empty() ? nullptr : &m_strKey[0];
    for (size_t i = 0; i < m_strKey.size(); ++i) p[i] = 0;
    m_strKey.clear();
    m_pCipher.reset();
  }

  std::string m_strKey;
  const ICipherTrace* m_pTrace = nullptr;
  std::unique_ptr<CBlowFish> m_pCipher;
};

// Steps 1 to 3 that both directions share: argument checks, the empty text,
// the key. Gives false when the call is already answered, its result in
// bResult; otherwise *ppCipher is keyed.
bool Prepare(const char* pszText, const std::string& strKey, std::string& strOut,
             const Tracer& trace, const ICipherTrace* pTrace, const CBlowFish** ppCipher,
             bool& bResult) {
  trace(CIPHER_TRACE_DEBUG, __LINE__, "Entry...");
  if (!pszText || strKey.empty()) {
    trace(CIPHER_TRACE_ERROR, __LINE__, "Invalid parameter...");
    bResult = false;
    return false;
  }
  if (*pszText == 0) {
    trace(CIPHER_TRACE_ERROR, __LINE__, "Input string is empty.");
    strOut.clear();
    bResult = true;
    return false;
  }
  thread_local KeptSchedule kept;
  *ppCipher = &kept.For(strKey, pTrace);
  return true;
}

}  // namespace

bool EncryptDataWithKey(const char* pszText, const std::string& strKey, std::string& strOut,
                        const ICipherTrace* pTrace) {
  Tracer trace(pTrace, "EncryptData");
  const CBlowFish* pCipher = nullptr;
  bool bResult = false;
  if (!Prepare(pszText, strKey, strOut, trace, pTrace, &pCipher, bResult)) return bResult;
  const CBlowFish& cipher = *pCipher;

  size_t nLen = std::strlen(pszText);
  DWORD dwPadded = 0;
  if (nLen > 0x3FFFFFFF ||
      !cipher.Encrypt(&dwPadded, static_cast<DWORD>(nLen), reinterpret_cast<const BYTE*>(pszText),
                      nullptr)) {
    trace(CIPHER_TRACE_ERROR, __LINE__, "BlowFish.Encrypt() failed for calculating length.");
    return false;
  }
  SecretBuffer enciphered(dwPadded);
  DWORD dwOutLen = enciphered.size();
  if (!cipher.Encrypt(&dwOutLen, static_cast<DWORD>(nLen), reinterpret_cast<const BYTE*>(pszText),
                      enciphered.data())) {
    trace(CIPHER_TRACE_ERROR, __LINE__, "BlowFish.Encrypt() failed.");
    return false;
  }
  SecretBuffer text(dwPadded * 4 / 3 + 4);
  if (CBase64Encoder::Encode(dwOutLen, enciphered.data(), text.text(), text.size()) != 1) {
    trace(CIPHER_TRACE_ERROR, __LINE__, "encoder.Encode() failed.");
    return false;
  }
  strOut.assign(text.text());
  trace(CIPHER_TRACE_DEBUG, __LINE__, "Exit.");
  return true;
}

bool DecryptDataWithKey(const char* pszText, const std::string& strKey, std::string& strOut,
                        const ICipherTrace* pTrace) {
  Tracer trace(pTrace, "DecryptData");
  const CBlowFish* pCipher = nullptr;
  bool bResult = false;
  if (!Prepare(pszText, strKey, strOut, trace, pTrace, &pCipher, bResult)) return bResult;
  const CBlowFish& cipher = *pCipher;

  size_t nLen = std::strlen(pszText);
  if (nLen > 0x3FFFFFFF) {
    trace(CIPHER_TRACE_ERROR, __LINE__, "encoder.Decode() failed.");
    return false;
  }
  DWORD dwTextLen = static_cast<DWORD>(nLen);
  SecretBuffer decoded(CBase64Encoder::DecodedCapacity(dwTextLen) + 2);
  DWORD dwDecoded = decoded.size();
  if (CBase64Encoder::Decode(pszText, dwTextLen, decoded.data(), &dwDecoded) != 1) {
    trace(CIPHER_TRACE_ERROR, __LINE__, "encoder.Decode() failed.");
    return false;
  }
  // One byte more than the cipher text, so the plain text always ends in a
  // terminator even when Decrypt refuses the padding.
  SecretBuffer plain(dwDecoded + 1);
  if (!cipher.Decrypt(plain.data(), decoded.data(), dwDecoded, dwDecoded)) {
    trace(CIPHER_TRACE_ERROR, __LINE__, "BlowFish.Decrypt() failed.");
    return false;
  }
  strOut.assign(plain.text());
  trace(CIPHER_TRACE_DEBUG, __LINE__, "Exit.");
  return true;
}
