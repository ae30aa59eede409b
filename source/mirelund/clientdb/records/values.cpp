/*
 * Derives the values stored in client columns from fields of a client record: IPv4 and IPv6
 * address text printed with sqlite3_snprintf, the client address picked by status, a Mac's OS id
 * built from its version numbers, the server test read from one byte of the version record, and
 * wide text converted to the ANSI code page. Each function depends only on its input. The buffer
 * size and byte offsets in the unnamed namespace are what ConvertIPv4ToString and IPv4Text must
 * agree on.
 */
#include "clientdb/records/values.h"

#include <common/widefield.h>
#include <sqlite3.h>

#include <cstring>

#include "shared/textconv.h"
#include "shared/domain.h"

namespace {

// Size of the buffer ConvertIPv4ToString clears and writes, so every buffer passed to it,
// IPv4Text's included, must hold this many bytes.
const size_t kIPv4TextBytes = 260;

// Where the version record (an OSVERSIONINFOEXW without its size member)
// keeps what the rules read.
const size_t kMajorVersionOffset = 0;
const size_t kMinorVersionOffset = 4;
const size_t kProductTypeOffset = 278;
const BYTE kProductTypeDomainController = 2;
const BYTE kProductTypeServer = 3;
const WORD kPlatformMac = 2;


// memcpy reads the DWORD at any byte offset of the version bytes, so an offset that is not a
// multiple of four is read without an aligned load.
DWORD VersionNumber(const CLIENTOSINFO& os, size_t nOffset) {
  DWORD dwValue = 0;
  std::memcpy(&dwValue, os.VersionStruct + nOffset, sizeof(dwValue));
  return dwValue;
}

std::string IPv4Text(DWORD dwAddress) {
  char szText[kIPv4TextBytes];
  ConvertIPv4ToString(dwAddress, szText);
  return szText;
}

}  // namespace

void ConvertIPv4ToString(DWORD dwAddress, char* pszBuffer) {
  std::memset(pszBuffer, 0, kIPv4TextBytes);
  sqlite3_snprintf(static_cast<int>(kIPv4TextBytes), pszBuffer, "%u.%u.%u.%u", dwAddress & 0xFF,
                   (dwAddress >> 8) & 0xFF, (dwAddress >> 16) & 0xFF, (dwAddress >> 24) & 0xFF);
}

namespace clientdb {

std::string ClientAddressText(const CLIENTAGENTINFO& agent) {
  const DWORD dwStatus = agent.client_status;
  const bool bRoamingOnly =
      (dwStatus & kClientStatusRoaming) != 0 &&
      (dwStatus & (kClientStatusOnline | kClientStatusDisconnected)) == 0;
  if (bRoamingOnly) return IPv4Text(agent.ip_add_from_rp_client);
  // Otherwise the first non-zero address in this order wins; for example, a zero self-reported
  // address and a non-zero plain address give the plain one.
  for (DWORD dwAddress :
       {agent.ip_address_from_client, agent.ip_address, agent.ip_add_from_rp_client}) {
    if (dwAddress != 0) return IPv4Text(dwAddress);
  }
  return IPv4Text(0);
}

std::string IPv6Text(const void* pvGroups) {
  WORD w[8];
  std::memcpy(w, pvGroups, sizeof(w));
  char szText[40];
  sqlite3_snprintf(sizeof(szText), szText, "%04X:%04X:%04X:%04X:%04X:%04X:%04X:%04X", w[0], w[1],
                   w[2], w[3], w[4], w[5], w[6], w[7]);
  return szText;
}

WORD StoredOsId(const CLIENTOSINFO& os) {
  if (os.OsPlatform != kPlatformMac) return os.OsID;
  char szDigits[32];
  sqlite3_snprintf(sizeof(szDigits), szDigits, "%u%u", VersionNumber(os, kMajorVersionOffset),
                   VersionNumber(os, kMinorVersionOffset));
  // The low 16 bits of the decimal number, also when it has more digits
  // than any integer type holds.
  WORD wId = 0;
  // Each step wraps in WORD arithmetic, and reduction modulo 65536 commutes with multiply and add,
  // so the result equals the full decimal value modulo 65536 however many digits it has.
  for (const char* p = szDigits; *p != '\0'; ++p)
    wId = static_cast<WORD>(wId * 10 + static_cast<WORD>(*p - '0'));
  return wId;
}

int IsServerOs(const CLIENTOSINFO& os) {
  const BYTE bType = os.VersionStruct[kProductTypeOffset];
  return bType == kProductTypeDomainController || bType == kProductTypeServer ? 1 : 0;
}

std::string AnsiColumnText(const void* pvField, size_t cchField) {
  const std::u16string wstrText = WideFieldText(pvField, cchField);
  char szText[kAnsiColumnBytes];
  // The buffer size is passed to the conversion, so text too long for the column fails there
  // instead of being cut.
  if (!ConvertToMultiByte(wstrText.c_str(), szText, static_cast<int>(sizeof(szText)))) return {};
  return szText;
}

}  // namespace clientdb
