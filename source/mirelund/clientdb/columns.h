// The columns each writer stores, in the order of its statements, and how
// each takes its value from the record part. One table a part serves the
// statement text and the parameters alike, so the two cannot drift apart.
#ifndef MIRELUND_CLIENTDB_COLUMNS_H
#define MIRELUND_CLIENTDB_COLUMNS_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace clientdb {

enum class ValueForm : uint8_t {
  kText,         // char field, up to its terminator or its end
  kUtf8,         // wide field stored as UTF-8
  kAnsi,         // wide field stored in the ANSI code page when it fits
  kBlob,         // the field's bytes
  kUnsigned,     // unsigned 8-, 16- or 32-bit field, bound widened
  kInt64,        // signed 64-bit field
  kDateSeconds,  // date field as seconds since 1970 UTC
  kDateMinutes,  // the same with the seconds taken as 0
  kIPv6,         // eight 16-bit groups as text
  kAddressText,  // the address rule over the agent part
  kStoredOsId,   // the OS id rule over the OS part
  kServerOs,     // the server rule over the OS part
};

struct COLUMN_SPEC {
  const char* pszName;
  ValueForm form;
  size_t nOffset;  // of the field in its part (0 for the computed forms)
  size_t nSize;    // of the field in bytes
};

struct PART_COLUMNS {
  const COLUMN_SPEC* pColumns;  // every column but guid
  size_t nCount;
};

// client_master and RpClients; clientav and RpClientav; clientos and
// RpClientos.
extern const PART_COLUMNS kAgentColumns;
extern const PART_COLUMNS kAvColumns;
extern const PART_COLUMNS kOsColumns;

// "guid, <column>, ..." in the order of the writers' inserts.
std::string ColumnList(const PART_COLUMNS& columns);

}  // namespace clientdb

#endif
