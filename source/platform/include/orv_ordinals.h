/* The ordinal table every deliverable exports next to its named functions.
 * The build generates it from the library's .def file; GetProcAddress reads
 * it when it is handed an ordinal instead of a name. */
#ifndef ORV_ORDINALS_H
#define ORV_ORDINALS_H

#ifdef __cplusplus
extern "C" {
#endif

typedef struct OrvOrdinalEntry {
  unsigned ordinal;
  const char* name;
  void* address;
} OrvOrdinalEntry;

/* Name of the exported function that hands out a library's table. */
#define ORV_ORDINAL_TABLE_SYMBOL "OrvOrdinalTable"

typedef const OrvOrdinalEntry* (*OrvOrdinalTableFn)(unsigned* count);

#ifdef __cplusplus
}
#endif

#endif
