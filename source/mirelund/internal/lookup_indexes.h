// Indexes of global tables that are looked up by columns other than their
// key. A device report looks each reported device up in DcGlobalDevices and
// DcEnumDevices by its type, vendor, product and serial number; without an
// index every look-up walks the whole catalogue.
#ifndef MIRELUND_INTERNAL_LOOKUP_INDEXES_H
#define MIRELUND_INTERNAL_LOOKUP_INDEXES_H

#include <string>
#include <vector>

#include "internal/schema_tables.h"

class CppSQLite3DB;

// "create index IF NOT EXISTS <table>_<name> on <table> (<columns>);" for a
// table with such a look-up, else empty. The table's own create statement
// stays as it is.
std::string LookupIndexSql(const POLSCHEMA_TABLE& table);

// The statements that give the tables among names that lack their look-up
// index that index; empty when none does.
std::vector<std::string> MissingLookupIndexes(const SchemaNames& names);

// Gives the tables of a file made before these indexes existed the indexes
// that CreateGlobalTable makes; the tables and their rows stay as they are.
// Throws CppSQLite3Exception.
void AddMissingLookupIndexes(CppSQLite3DB* pDB);

#endif
