// The value rules of the client writers: how the fields of a client record
// become the values stored in its columns where a column is not a plain
// copy of its field.
#ifndef MIRELUND_CLIENTDB_VALUES_H
#define MIRELUND_CLIENTDB_VALUES_H

#include <platform/types.h>

#include <cstddef>
#include <string>

#include "internal/records.h"

// Longest text, terminator included, that the ANSI-text columns take.
constexpr size_t kAnsiColumnBytes = 260;

// "%u.%u.%u.%u" of an IPv4 address held with its first octet in the lowest
// byte, into a buffer of 260 bytes that is cleared first.
void ConvertIPv4ToString(DWORD dwAddress, char* pszBuffer);

namespace clientdb {

// The address text stored in str_ip_address: a roaming client that is
// neither online nor disconnected is known by the address its proxy
// reported; every other client by the first non-zero of the address it
// reported itself, the plain address and the proxy's ("0.0.0.0" when all are
// zero).
std::string ClientAddressText(const CLIENTAGENTINFO& agent);

// "%04X:%04X:%04X:%04X:%04X:%04X:%04X:%04X" of the eight 16-bit groups
// (a field that may sit unaligned in a packed record).
std::string IPv6Text(const void* pvGroups);

// The OS id a client is stored with: a Mac's is made from its version
// (major and minor printed one after the other, 10.14 giving 1014, low 16
// bits kept); any other platform keeps the record's.
WORD StoredOsId(const CLIENTOSINFO& os);
// 1 for a domain controller or server (product type 2 or 3), else 0.
int IsServerOs(const CLIENTOSINFO& os);

// The text of a wide field in the ANSI code page, when it fits the column
// (kAnsiColumnBytes with its terminator); otherwise, or when it does not
// convert, the empty text.
std::string AnsiColumnText(const void* pvField, size_t cchField);

}  // namespace clientdb

#endif
