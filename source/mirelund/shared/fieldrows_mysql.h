// The MySQL row adapter of the column tables: a record from the current
// row of a MySQL result.
#ifndef MIRELUND_SHARED_FIELDROWS_MYSQL_H
#define MIRELUND_SHARED_FIELDROWS_MYSQL_H

#include "shared/fieldtable.h"
#include "wrappers/CppMySql.h"

// Fills the record's fields from the current row (the caller has chosen it
// with setRow). The table's columns are looked up by name once per result,
// then read by index; a column the result lacks is read by name, which
// reports it as MySQL++ did, and a result without rows reports the read by
// index. A value that does not convert leaves its field and the next
// columns are still read. Exceptions of the result table pass to the caller.
void ReadMySqlRow(CppMySqlTable& tbl, const FieldTable& table, void* pRecord);

#endif
