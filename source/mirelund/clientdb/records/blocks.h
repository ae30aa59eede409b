// The result blocks of the client readers: records in one malloc'ed block
// (released with free by the caller's free export) or in one new[] array,
// held by the reader until it hands them out, so that no failure leaves a
// partial result behind.
#ifndef MIRELUND_CLIENTDB_BLOCKS_H
#define MIRELUND_CLIENTDB_BLOCKS_H

#include <platform/types.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "internal/records.h"
#include "shared/dblog.h"
#include "wrappers/CppMySql.h"

namespace clientdb {

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
template <typename T>
using MallocBlock = std::unique_ptr<T[], FreeDeleter>;
using RecordBlock = MallocBlock<CLIENTTABLEREC>;

// nCount zero-filled records with malloc (room for one at least, so that an
// empty result is still a block the caller frees); null when the memory
// cannot be had.
template <typename T>
MallocBlock<T> NewMallocBlock(size_t nCount) {
  return MallocBlock<T>(static_cast<T*>(std::calloc(nCount > 0 ? nCount : 1, sizeof(T))));
}

// nCount zero-filled elements with array new; null when the memory cannot
// be had.
template <typename T>
std::unique_ptr<T[]> NewArray(size_t nCount) {
  return std::unique_ptr<T[]>(new (std::nothrow) T[nCount]());
}

// Fills pRecords[0..nCount) from the rows nFirst on, the three parts of
// each with GetDataFromTable; false, logged under site, at the first part
// that fails.
bool ReadRecordRows(const mirelund_log::Site& site, CppMySqlTable& tbl, int nFirst, int nCount,
                    CLIENTTABLEREC* pRecords);

}  // namespace clientdb

#endif
