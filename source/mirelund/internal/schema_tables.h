// The schema of the policy database "rizuvu.db" as data: one entry a table
// id, 0 to 97, with the enumerator the creators log, the table's name and
// its exact "create table IF NOT EXISTS" statement. Per-policy and global
// tables share the one id space; each id names exactly one table.
//
// The same statements lay out export files, so they must not change: data
// written by one release is read by the next.
#ifndef MIRELUND_POLSCHEMA_TABLES_H
#define MIRELUND_POLSCHEMA_TABLES_H

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

// Who creates the table: CreatePolicySettingTable or CreateGlobalTable.
enum class TableKind : uint8_t { PerPolicy, Global };

struct POLSCHEMA_TABLE {
  uint32_t dwTableId;
  const char* pszEnumName;  // logged as "Table Id == <name>."
  const char* pszTableName;
  TableKind eKind;
  const char* pszCreateSql;  // holds no printf directive
};

// Highest table id of the id space; every id from 0 to it is defined.
constexpr uint32_t POLSCHEMA_MAX_TABLE_ID = 97;

// The entry of an id, or nullptr above POLSCHEMA_MAX_TABLE_ID.
const POLSCHEMA_TABLE* GetPolSchemaTable(uint32_t dwTableId);

// The entry of a table name (exact match), or nullptr.
const POLSCHEMA_TABLE* FindPolSchemaTable(const char* pszTableName);

// The index on PolicyId of a per-policy table that holds a policy's list
// entries (PolicyId is one of its columns but not its key):
// "create index IF NOT EXISTS <table>_PolicyId on <table> (PolicyId);".
// Empty for every other table. The readers select such rows by policy; an
// index keeps a read of one policy from walking the rows of all of them.
// The table's own create statement stays as it is.
std::string PolicyIdIndexSql(const POLSCHEMA_TABLE& table);

class CppSQLite3DB;

// The names of a file's tables and indexes, read from its schema (one read,
// no write lock). Throws CppSQLite3Exception.
using SchemaNames = std::set<std::string>;
SchemaNames ReadSchemaNames(CppSQLite3DB* pDB);

// The statements that give the per-policy list tables among names the
// index on PolicyId that CreatePolicySettingTable makes, for those that
// lack it; empty when none does.
std::vector<std::string> MissingPolicyIdIndexes(const SchemaNames& names);

// Gives the per-policy list tables of a file made before their indexes
// existed the index on PolicyId that CreatePolicySettingTable makes; the
// tables and their rows stay as they are. Throws CppSQLite3Exception.
void AddMissingPolicyIdIndexes(CppSQLite3DB* pDB);

#endif
