#include "shared/recordarray.h"

#include <platform/memory.h>

#include <cstdlib>

// calloc rejects an nCount * cbRecord that overflows, so the size passed to the advice fits.
void* AllocRecordArray(size_t nCount, size_t cbRecord) {
  void* pArray = std::calloc(nCount, cbRecord);
  if (pArray != nullptr) plat::AdviseHugePages(pArray, nCount * cbRecord);
  return pArray;
}
