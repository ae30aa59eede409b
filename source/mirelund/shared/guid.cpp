/*
 * Makes the text of a fresh GUID. CoCreateGuid gives the value and UuidToStringA formats it, while
 * RpcText frees that RPC string on every return. The caller's buffer is written only after every
 * step has succeeded.
 */
#include <platform/win32.h>

#include <cstring>

#include "shared/dblog.h"
#include "shared/guidres.h"

namespace {

// Frees the RPC text on every path.
class RpcText {
public:
  RpcText() = default;
  RpcText(const RpcText&) = delete;
  RpcText& operator=(const RpcText&) = delete;
  ~RpcText() {
    if (m_psz) RpcStringFreeA(&m_psz);
  }
  RPC_CSTR* out() { return &m_psz; }
  const char* text() const { return reinterpret_cast<const char*>(m_psz); }

private:
  RPC_CSTR m_psz = nullptr;
};

const size_t kGuidTextLen = 36;

}  // namespace

bool GenerateGUID(char* pszGuid) {
  DBLOG(DBLOG_DEBUG, "Entry");
  if (!pszGuid) {
    DBLOG(DBLOG_ERROR, "NULL Parameter Received");
    return false;
  }
  GUID guid;
  RpcText text;
  // Any failure, including a text that is not exactly 36 characters, returns false before the
  // buffer is touched. Otherwise the 36 characters and their terminator are copied.
  if (FAILED(CoCreateGuid(&guid)) || UuidToStringA(&guid, text.out()) != RPC_S_OK ||
      !text.text() || std::strlen(text.text()) != kGuidTextLen) {
    DBLOG(DBLOG_ERROR, "CoCreateGuid failed");
    return false;
  }
  std::memcpy(pszGuid, text.text(), kGuidTextLen + 1);
  DBLOG(DBLOG_DEBUG, "Exit.");
  return true;
}
