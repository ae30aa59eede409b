/*
 * Makes a fresh GUID with CoCreateGuid, formats it with UuidToStringA and copies the text with its
 * terminator into the caller's buffer. RpcString gives the formatted string back to RpcStringFreeA
 * on every return. Only the 36-character form is accepted, so the buffer needs 37 bytes.
 */
#include "lodestow_policy/guidtext.h"

#include <platform/win32.h>

#include <cstring>

namespace {

// Owns a string of UuidToStringA.
class RpcString {
public:
  RpcString() = default;
  ~RpcString() {
    // Frees only when UuidToStringA actually produced a string.
    if (m_pText) RpcStringFreeA(&m_pText);
  }
  RpcString(const RpcString&) = delete;
  RpcString& operator=(const RpcString&) = delete;

  RPC_CSTR* Out() { return &m_pText; }
  const char* Text() const { return reinterpret_cast<const char*>(m_pText); }

private:
  RPC_CSTR m_pText = nullptr;
};

}  // namespace

bool CreateGuidText(char* pszBuffer) {
  if (!pszBuffer) return false;
  GUID guid;
  if (CoCreateGuid(&guid) != S_OK) return false;
  RpcString text;
  if (UuidToStringA(&guid, text.Out()) != RPC_S_OK || !text.Text()) return false;
  const size_t nLen = std::strlen(text.Text());
  if (nLen != 36) return false;
  std::memcpy(pszBuffer, text.Text(), nLen + 1);
  return true;
}
