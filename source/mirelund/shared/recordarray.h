// The arrays of fixed-layout records that exports hand out and their free
// exports give back with free.
#ifndef MIRELUND_RECORDARRAY_H
#define MIRELUND_RECORDARRAY_H

#include <cstddef>

// nCount zero-filled records of cbRecord bytes from calloc; null when the
// size overflows or memory runs out. An array of many records is filled
// once from end to end right away, so it is backed by huge pages where the
// system has them: a page fault a 4 KB page would cost more than the reads
// that fill it.
void* AllocRecordArray(size_t nCount, size_t cbRecord);

#endif
