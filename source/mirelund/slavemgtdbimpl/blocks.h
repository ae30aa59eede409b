// The summary blocks inside the library: counting them from the endpoint
// tables, their digests, and the stored digests of slavedatamd5. All work
// on a MySQL handle the caller holds open.
//
// Digest input, a stored format compared across calls and processes:
// - status block: its 44 counts as little-endian 32-bit words, with
//   conn_roaming and conn_disconnected taken as 0;
// - security block: its 3 counts as little-endian 32-bit words;
// - asset block: the entries of the Windows, then the Mac, then the Linux
//   list, each a little-endian 16-bit OsID and a little-endian 16-bit count;
//   a block without entries is zero bytes long.
// The digest text is MD5 as 32 lower-case hexadecimal digits.
#ifndef MIRELUND_SLAVEMGT_BLOCKS_H
#define MIRELUND_SLAVEMGT_BLOCKS_H

#include <platform/win32.h>

#include <vector>

#include "slavemgtdbimpl/skeleton.h"
#include "slavemgtdbimpl/slavemgtdbimpl.h"

// Length of a digest text without its terminator.
#define SLAVE_MD5_TEXT_LEN 32

namespace slavemgt {

// How the counting operations report a MySQL++ exception.
inline constexpr exportentry::QueryFailure kCountFailed{"Query failed (Err -> %s)",
                                                        ERR_MIRELUND_QUERY};

// The digest input of a block (see above).
std::vector<BYTE> DigestInput(const SLAVE_STATUS_DATA& status);
std::vector<BYTE> DigestInput(const SLAVE_SECURITY_DATA& security);
// False when the buffer cannot be allocated.
bool DigestInput(const SLAVE_ASSET_DATA& asset, std::vector<BYTE>* pInput);

// The digest text of cbData bytes (pData may be null when cbData is 0).
bool CalculateMD5(const void* pData, DWORD cbData, char (&szText)[SLAVE_MD5_TEXT_LEN + 1]);

}  // namespace slavemgt

// Fills the blocks given (each may be NULL) from client_master, clientav
// and clientos. Error 1 for a null handle, 9 when a query fails.
bool DBGetSlaveDataCounts(CppMySqlDB* pHandle, SLAVE_STATUS_DATA* pStatus,
                          SLAVE_SECURITY_DATA* pSecurity, SLAVE_ASSET_DATA* pAsset,
                          DWORD* pdwError);

// The asset digest input into *pBuffer and its entry count into *pdwCount;
// no entries give an empty buffer and a count of 0. False when the buffer
// cannot be allocated.
bool AssetDataSegregateForMD5(const SLAVE_ASSET_DATA& asset, std::vector<BYTE>* pBuffer,
                              DWORD* pdwCount);

// *pbChanged becomes 1 when the digest of the data differs from the stored
// text (compared without regard to case), else 0. False for a null argument
// or a failed digest.
bool ValidateMD5(const void* pData, DWORD cbData, const char* pszStored, BYTE* pbChanged);

// The stored digest text of a Dataid into pszOut (at least 33 bytes: at most
// 32 characters and the terminator; SQL NULL leaves it as it was). Error 11
// when none is stored, 9 when the query fails.
bool DBGetSlaveMd5Info(CppMySqlDB* pHandle, DWORD dwDataId, char* pszOut, DWORD* pdwError);

// Inserts or replaces the digest text of a Dataid in one transaction.
// Error 1 when the statement fails, 6 when an exception is thrown.
bool DBInsertSlaveDataMD5(CppMySqlDB* pHandle, DWORD dwDataId, const char* pszText,
                          DWORD* pdwError);

// The prepared insert (bInsert) or update of one digest row.
bool FormatSlaveMD5Data(CppMySqlDB* pHandle, DWORD dwDataId, const char* pszText, bool bInsert);

#endif
