// The summary blocks of this server counted afresh, each flagged when its
// digest differs from the one stored, and the storing of the digests once
// the blocks have been delivered.
#include <memory>
#include <new>
#include <vector>

#include "slavemgtdbimpl/blocks.h"
#include "shared/exportguard.h"

using slavemgt::Site;

namespace {

// What differs between the three blocks: Dataid and the names in the log
// lines (the comparison's line names the security block differently).
struct BlockNames {
  // Row key passed to DBGetSlaveMd5Info and DBInsertSlaveDataMD5 for this block's digest.
  DWORD dwDataId;
  const char* pszName;
  // Used only by the ValidateMD5 failure line; differs from pszName just for the security block.
  const char* pszCompareName;
  // Logged by NewBlock when the storage cannot be allocated.
  const char* pszAllocFailed;
};

// Empty primary; CountAndCompare and WriteDigest are used here only with the three block types
// specialized below, each picked at compile time.
template <typename Block>
constexpr BlockNames kNames{};
template <>
constexpr BlockNames kNames<SLAVE_STATUS_DATA>{SLAVE_DATA_ID_STATUS, "SLAVE_STATUS_DATA",
                                               "SLAVE_STATUS_DATA", "malloc(status data) failed."};
template <>
constexpr BlockNames kNames<SLAVE_SECURITY_DATA>{SLAVE_DATA_ID_SECURITY, "SLAVE_SECURITY_DATA",
                                                 "SLAVE_TAB_ID_SECURITY",
                                                 "malloc(security data) failed."};
template <>
constexpr BlockNames kNames<SLAVE_ASSET_DATA>{SLAVE_DATA_ID_ASSET, "SLAVE_ASSET_DATA",
                                              "SLAVE_ASSET_DATA", "malloc(asset data) failed."};

// Counts only the one block.
bool CountBlock(CppMySqlDB* pHandle, SLAVE_STATUS_DATA* pBlock, DWORD* pdwError) {
  // Null for the other two blocks makes DBGetSlaveDataCounts skip their queries.
  return DBGetSlaveDataCounts(pHandle, pBlock, nullptr, nullptr, pdwError);
}
bool CountBlock(CppMySqlDB* pHandle, SLAVE_SECURITY_DATA* pBlock, DWORD* pdwError) {
  return DBGetSlaveDataCounts(pHandle, nullptr, pBlock, nullptr, pdwError);
}
bool CountBlock(CppMySqlDB* pHandle, SLAVE_ASSET_DATA* pBlock, DWORD* pdwError) {
  return DBGetSlaveDataCounts(pHandle, nullptr, nullptr, pBlock, pdwError);
}

// The digest input; only the asset block's can fail (no memory).
template <typename Block>
bool InputOf(const Block& block, std::vector<BYTE>* pInput) {
  *pInput = slavemgt::DigestInput(block);
  // The status and security inputs are built by value and cannot report failure here.
  return true;
}
bool InputOf(const SLAVE_ASSET_DATA& block, std::vector<BYTE>* pInput) {
  return slavemgt::DigestInput(block, pInput);
}

// A handed-out block lives in storage one byte longer than the block: the
// changed byte follows it directly.
template <typename Block>
struct BlockDeleter {
  // Mirrors NewBlock: destroys the block in place, then frees the raw storage from operator new,
  // which also held the changed byte.
  void operator()(Block* pBlock) const {
    pBlock->~Block();
    ::operator delete(pBlock);
  }
};

template <typename Block>
using BlockPtr = std::unique_ptr<Block, BlockDeleter<Block>>;

template <typename Block>
BYTE& ChangedByte(Block* pBlock) {
  // The byte one past the block's end, inside the extra byte NewBlock allocated.
  return reinterpret_cast<BYTE*>(pBlock)[sizeof(Block)];
}

// A zeroed block with its changed byte 0; null (and logged) when there is
// no memory.
template <typename Block>
BlockPtr<Block> NewBlock(const Site& site) {
  try {
    // sizeof(Block) + 1 gives room for the changed byte; it is zeroed before the block is
    // constructed in front of it.
    void* pStorage = ::operator new(sizeof(Block) + 1);
    static_cast<BYTE*>(pStorage)[sizeof(Block)] = 0;
    // Placement new into the raw storage; BlockDeleter undoes it, so this block must never go
    // through plain delete.
    return BlockPtr<Block>(new (pStorage) Block());
  } catch (const std::bad_alloc&) {
    DBLOG_AS(site, DBLOG_ERROR, "%s", kNames<Block>.pszAllocFailed);
    return nullptr;
  }
}

// Counts one block into a new handed-out block and sets its changed byte:
// 1 when no digest is stored or the stored one differs.
template <typename Block>
bool CountAndCompare(const Site& site, CppMySqlDB* pHandle, BlockPtr<Block>& pBlock,
                     DWORD* pdwError) {
  constexpr const BlockNames& names = kNames<Block>;
  // Replaces whatever pBlock held; on any later failure the caller still owns the new block and
  // frees it through its deleter.
  pBlock = NewBlock<Block>(site);
  if (!pBlock) {
    *pdwError = ERR_MIRELUND_INVALID_PARAM;  // no memory: the open left 0
    return false;
  }
  if (!CountBlock(pHandle, pBlock.get(), pdwError)) {
    DBLOG_AS(site, DBLOG_ERROR, "DBGetSlaveDataCounts failed for %s Error (%lu)", names.pszName,
             static_cast<unsigned long>(*pdwError));
    return false;
  }
  char szStored[40] = {};
  // A missing digest is not an error: the block is new to the store and reported as changed. Any
  // other failure ends the count.
  if (!DBGetSlaveMd5Info(pHandle, names.dwDataId, szStored, pdwError)) {
    if (*pdwError != ERR_MIRELUND_NO_RECORD) {
      DBLOG_AS(site, DBLOG_ERROR, "DBGetSlaveMd5Info failed for %s Error (%lu)", names.pszName,
               static_cast<unsigned long>(*pdwError));
      return false;
    }
    ChangedByte(pBlock.get()) = 1;
    return true;
  }
  *pdwError = ERR_MIRELUND_INVALID_PARAM;
  // From here a failed digest input or comparison reports ERR_MIRELUND_INVALID_PARAM, set just
  // above.
  std::vector<BYTE> input;
  if (!InputOf(*pBlock, &input)) {
    DBLOG_AS(site, DBLOG_ERROR, "AssetDataSegregateForMD5() failed");
    return false;
  }
  // ValidateMD5 writes 0 or 1 straight into the changed byte.
  if (!ValidateMD5(input.data(), static_cast<DWORD>(input.size()), szStored,
                   &ChangedByte(pBlock.get()))) {
    DBLOG_AS(site, DBLOG_ERROR, "ValidateMD5 failed for %s", names.pszCompareName);
    return false;
  }
  return true;
}

// Stores the digest of one block; the block itself is not touched.
template <typename Block>
bool WriteDigest(const Site& site, CppMySqlDB* pHandle, const Block& block, DWORD* pdwError) {
  constexpr const BlockNames& names = kNames<Block>;
  // The digest is computed from the block as given, in the same input format CountAndCompare
  // compares against.
  std::vector<BYTE> input;
  char szText[SLAVE_MD5_TEXT_LEN + 1] = {};
  if (!InputOf(block, &input) ||
      !slavemgt::CalculateMD5(input.data(), static_cast<DWORD>(input.size()), szText)) {
    DBLOG_AS(site, DBLOG_ERROR, "CalculateMD5 failed for %s", names.pszName);
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  DBLOG_AS(site, DBLOG_INFO, "Set %s checksum=%s", names.pszName, szText);
  // A separate code keeps the store's own error for the debug line while the caller sees
  // ERR_MIRELUND_INVALID_PARAM.
  DWORD dwStoreError = ERR_MIRELUND_SUCCESS;
  if (!DBInsertSlaveDataMD5(pHandle, names.dwDataId, szText, &dwStoreError)) {
    DBLOG_AS(site, DBLOG_DEBUG, "DBInsertSlaveDataMD5 failed for %s Error =(%lu)", names.pszName,
             static_cast<unsigned long>(dwStoreError));
    *pdwError = ERR_MIRELUND_INVALID_PARAM;
    return false;
  }
  return true;
}

}  // namespace

ORV_EXPORT bool WINAPI DBGetSlaveChangedData(SLAVE_STATUS_DATA** ppStatus,
                                             SLAVE_SECURITY_DATA** ppSecurity,
                                             SLAVE_ASSET_DATA** ppAsset, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    // Only after Open succeeds are the outputs written, first as null so a failure below leaves
    // none set.
    if (!exportentry::Open(site, pdwError, {ppStatus, ppSecurity, ppAsset},
                           slavemgt::kOpening.Missing("pdwError == NULL.")))
      return false;
    *ppStatus = nullptr;
    *ppSecurity = nullptr;
    *ppAsset = nullptr;
    return exportentry::WithPooledConnection(
        site, pdwError, ERR_MIRELUND_DB_OPEN,
        [&](CppMySqlDB* pHandle) {
          // Owned locally until all three counts succeed; a failure in any one frees those already
          // made.
          BlockPtr<SLAVE_STATUS_DATA> pStatus;
          BlockPtr<SLAVE_SECURITY_DATA> pSecurity;
          BlockPtr<SLAVE_ASSET_DATA> pAsset;
          // Short-circuits: the security block is not counted once the status block fails, and the
          // asset block not once either fails.
          if (!CountAndCompare(site, pHandle, pStatus, pdwError) ||
              !CountAndCompare(site, pHandle, pSecurity, pdwError) ||
              !CountAndCompare(site, pHandle, pAsset, pdwError))
            return false;
          *ppStatus = pStatus.release();
          *ppSecurity = pSecurity.release();
          *ppAsset = pAsset.release();
          // Ownership passes to the caller only here, all three together; DBFreeSlaveChangedData
          // takes it back.
          return true;
        },
        slavemgt::kCountFailed);
  });
}

ORV_EXPORT bool WINAPI DBFreeSlaveChangedData(SLAVE_STATUS_DATA* pStatus,
                                              SLAVE_SECURITY_DATA* pSecurity,
                                              SLAVE_ASSET_DATA* pAsset) {
  return RunExport({__func__}, nullptr, [&] {
    // Wrapping each pointer frees it through BlockDeleter when the lambda ends; a null pointer is
    // skipped, so any subset may be given.
    BlockPtr<SLAVE_STATUS_DATA> status(pStatus);
    BlockPtr<SLAVE_SECURITY_DATA> security(pSecurity);
    BlockPtr<SLAVE_ASSET_DATA> asset(pAsset);
    return true;
  });
}

ORV_EXPORT bool WINAPI DBWriteSlaveMd5Info(const SLAVE_STATUS_DATA* pStatus,
                                           const SLAVE_SECURITY_DATA* pSecurity,
                                           const SLAVE_ASSET_DATA* pAsset, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {}, slavemgt::kOpening.Missing("pdwError == NULL.")))
      return false;
    return exportentry::WithPooledConnection(
        site, pdwError, ERR_MIRELUND_DB_OPEN, [&](CppMySqlDB* pHandle) {
          // Blocks are written in the order status, security, asset, and the first failure stops
          // the rest, leaving earlier digests stored.
          return (pStatus == nullptr || WriteDigest(site, pHandle, *pStatus, pdwError)) &&
                 (pSecurity == nullptr || WriteDigest(site, pHandle, *pSecurity, pdwError)) &&
                 (pAsset == nullptr || WriteDigest(site, pHandle, *pAsset, pdwError));
        });
  });
}
