// The column tables of the client parts, each written once for the readers
// (clientrows.h) and the writers (clientdb): client_master and RpClients,
// clientav and RpClientav, clientos and RpClientos. The order of a table is
// the order of the twin tables' columns, which the writers' statements
// name.
#ifndef MIRELUND_INTERNAL_CLIENTCOLUMNS_H
#define MIRELUND_INTERNAL_CLIENTCOLUMNS_H

#include <cstdint>

#include "shared/fieldtable.h"

// The writers' own values (FieldColumn::nRule).
enum ClientRule : uint8_t {
  kRuleNone,
  kRuleAddressText,  // str_ip_address: the address rule over the agent part
  kRuleStoredOsId,   // OsID: the OS id rule over the OS part
  kRuleServerOs,     // is_server_os: the server rule over the OS part
};

// guid, then every column the agent writer stores.
extern const FieldTable kClientAgentFields;
// The columns the writers store after the guid, which they bind themselves.
extern const FieldTable kClientAgentColumns;
extern const FieldTable kClientAvColumns;
extern const FieldTable kClientOsColumns;

#endif
