/*
 * Turns the current row of a loaded table into one DLP list entry, reading each column by name;
 * ids are narrowed to DWORD and one-byte fields keep only their low byte.
 */
#include "polsett/dlp/dlp_list_rows.h"

namespace polsett::dlplists {

namespace {

// getIntField gives an int, cast here to DWORD: a stored -1 becomes 4294967295.
DWORD IdOf(const CppSQLite3Table& row, const char* pszColumn) {
  return static_cast<DWORD>(row.getIntField(pszColumn));
}

// Masked before the cast. Example: 257 gives 1, while 255 stays 255.
BYTE LowByteOf(const CppSQLite3Table& row, const char* pszColumn) {
  return static_cast<BYTE>(row.getIntField(pszColumn) & 0xFF);
}

}  // namespace

DLP_APP_WHITELIST_ENTRY AppEntry(const CppSQLite3Table& row) {
  DLP_APP_WHITELIST_ENTRY entry;
  entry.LocalAppId = IdOf(row, "LocalAppId");
  entry.Application = row.getStringField("Application");
  entry.ApplicationName = row.getStringField("ApplicationName");
  // Exactly one identifier, so vtApplicationId.front() is always there when the remap keys or
  // writes the entry.
  entry.vtApplicationId.assign(1, row.getStringField("ApplicationId"));
  entry.OsPlatformId = LowByteOf(row, "OsPlatformId");
  return entry;
}

DLP_ID_NAME_ENTRY IdNameEntry(const CppSQLite3Table& row, const char* pszIdColumn,
                              const char* pszNameColumn) {
  DLP_ID_NAME_ENTRY entry;
  entry.Id = IdOf(row, pszIdColumn);
  entry.Name = row.getStringField(pszNameColumn);
  return entry;
}

DLP_NETSHARE_WHITELIST_ENTRY NetShareEntry(const CppSQLite3Table& row) {
  DLP_NETSHARE_WHITELIST_ENTRY entry;
  entry.id = IdOf(row, "id");
  entry.folder_path = row.getStringField("folder_path");
  entry.subfolder_flag = LowByteOf(row, "subfolder_flag");
  return entry;
}

}  // namespace polsett::dlplists
