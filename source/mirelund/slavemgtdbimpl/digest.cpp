// Digests of the summary blocks: the stored input layout of each block and
// the comparison with a stored digest text.
#include <strings.h>

#include <cstdio>
#include <cstring>
#include <new>

#include "shared/md5.h"
#include "slavemgtdbimpl/blocks.h"

namespace {

// Little-endian on every host: 0x1234 becomes the bytes 34 12.
void PutLe16(std::vector<BYTE>& bytes, WORD w) {
  bytes.push_back(static_cast<BYTE>(w));
  bytes.push_back(static_cast<BYTE>(w >> 8));
}

// Low half first: 0x11223344 becomes 44 33 22 11.
void PutLe32(std::vector<BYTE>& bytes, DWORD dw) {
  PutLe16(bytes, static_cast<WORD>(dw));
  PutLe16(bytes, static_cast<WORD>(dw >> 16));
}

void PutWords(std::vector<BYTE>& bytes, const DWORD* pdwWords, size_t nWords) {
  for (size_t i = 0; i < nWords; ++i) PutLe32(bytes, pdwWords[i]);
}

void PutOsList(std::vector<BYTE>& bytes, const std::vector<SLAVE_OS_COUNT>& list) {
  for (const SLAVE_OS_COUNT& os : list) {
    // Each entry adds 4 bytes, OsID and then count.
    PutLe16(bytes, os.OsID);
    PutLe16(bytes, os.count);
  }
}

}  // namespace

namespace slavemgt {

// Roaming and disconnected endpoints come and go all day; they are left
// out of the digest so that they alone never make the block travel.
std::vector<BYTE> DigestInput(const SLAVE_STATUS_DATA& status) {
  // Works on a copy, so the caller's counts stay unchanged.
  SLAVE_STATUS_DATA copy = status;
  copy.conn_roaming = 0;
  copy.conn_disconnected = 0;
  // Every field, histogram included, is read as 32-bit words in struct order.
  DWORD dwWords[sizeof(copy) / sizeof(DWORD)];
  std::memcpy(dwWords, &copy, sizeof(copy));
  std::vector<BYTE> bytes;
  bytes.reserve(sizeof(copy));
  PutWords(bytes, dwWords, sizeof(dwWords) / sizeof(DWORD));
  return bytes;
}

std::vector<BYTE> DigestInput(const SLAVE_SECURITY_DATA& security) {
  // Only the three off counts feed the security digest, in this fixed order.
  const DWORD dwWords[] = {security.sec_vp_off, security.sec_bp_off, security.sec_pp_off};
  std::vector<BYTE> bytes;
  PutWords(bytes, dwWords, sizeof(dwWords) / sizeof(DWORD));
  return bytes;
}

bool DigestInput(const SLAVE_ASSET_DATA& asset, std::vector<BYTE>* pInput) {
  // The entry count is discarded; only the bytes matter here.
  DWORD dwEntries = 0;
  return AssetDataSegregateForMD5(asset, pInput, &dwEntries);
}

bool CalculateMD5(const void* pData, DWORD cbData, char (&szText)[SLAVE_MD5_TEXT_LEN + 1]) {
  // The digest class wants a buffer even for zero bytes.
  static const BYTE kEmpty = 0;
  // Null is accepted only together with zero bytes.
  if (pData == nullptr && cbData != 0) return false;
  BYTE digest[16];
  CMd5 md5;
  if (!md5.GetMD5OfBuffer(cbData ? pData : &kEmpty, static_cast<int>(cbData), digest))
    return false;
  // 16 bytes become 32 lowercase hex digits. Each snprintf writes two digits plus a NUL, which the
  // next pair overwrites, so the last NUL ends the text.
  for (size_t i = 0; i < sizeof(digest); ++i)
    std::snprintf(szText + 2 * i, 3, "%02x", digest[i]);
  return true;
}

}  // namespace slavemgt

bool AssetDataSegregateForMD5(const SLAVE_ASSET_DATA& asset, std::vector<BYTE>* pBuffer,
                              DWORD* pdwCount) {
  const size_t nEntries = asset.vtWindows.size() + asset.vtMac.size() + asset.vtLinux.size();
  pBuffer->clear();
  *pdwCount = 0;
  try {
    // Reserves sizeof(SLAVE_OS_COUNT) per entry, though each entry writes 4 bytes.
    pBuffer->reserve(nEntries * sizeof(SLAVE_OS_COUNT));
  } catch (const std::bad_alloc&) {
    DBLOG(DBLOG_ERROR, "malloc(asset data) failed.");
    return false;
  }
  // Windows, then Mac, then Linux: changing this order changes every asset digest.
  PutOsList(*pBuffer, asset.vtWindows);
  PutOsList(*pBuffer, asset.vtMac);
  PutOsList(*pBuffer, asset.vtLinux);
  *pdwCount = static_cast<DWORD>(nEntries);
  return true;
}

bool ValidateMD5(const void* pData, DWORD cbData, const char* pszStored, BYTE* pbChanged) {
  if ((pData == nullptr && cbData != 0) || pszStored == nullptr || pbChanged == nullptr) {
    DBLOG(DBLOG_ERROR, "Invalid parameters provided.");
    return false;
  }
  char szText[SLAVE_MD5_TEXT_LEN + 1] = {};
  if (!slavemgt::CalculateMD5(pData, cbData, szText)) {
    DBLOG(DBLOG_ERROR, "CalculateMD5 failed.");
    return false;
  }
  *pbChanged = strcasecmp(szText, pszStored) != 0 ? 1 : 0;
  return true;
}
