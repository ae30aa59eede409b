/*
 * Copies the columns that both client lists share from the current rminst_clients row into
 * RMINST_CLIENT_INFO, and reads back the id of the connection's last insert. Numbers are parsed as
 * 64 bits and then narrowed, and texts go through a helper so that a NULL column becomes an empty
 * string.
 */
#include "clientdb/rminst/rminstrows.h"

#include "shared/fieldconv.h"

namespace clientdb {

namespace {
// Building a std::string from a null pointer is undefined, so a NULL column is turned into ""
// first.
std::string TextOrEmpty(const char* pszText) { return pszText != nullptr ? pszText : ""; }
}  // namespace

void ReadRmClientInfo(CppMySqlTable& tbl, RMINST_CLIENT_INFO& info) {
  info.client_id = ParseInt64Text(tbl.fieldText("client_id"));
  info.updated_time = ParseInt64Text(tbl.fieldText("updated_time"));
  info.machine_name = TextOrEmpty(tbl.fieldText("machine_name"));
  info.domain_name = TextOrEmpty(tbl.fieldText("domain_name"));
  info.install_status = static_cast<DWORD>(ParseInt64Text(tbl.fieldText("install_status")));
  info.install_error_code = static_cast<DWORD>(ParseInt64Text(tbl.fieldText("install_error_code")));
  // GroupId is narrowed to 16 bits, so a stored 65537 is read back as 1.
  info.GroupId = static_cast<WORD>(ParseInt64Text(tbl.fieldText("GroupId")));
  info.group_name = TextOrEmpty(tbl.fieldText("group_name"));
}

int64_t LastInsertId(CppMySqlDB* pHandle) {
  CppMySqlTable tbl = pHandle->runQuery("select last_insert_id();");
  // An empty result gives 0 instead of reading a row that is not there.
  if (tbl.numRows() == 0) return 0;
  tbl.setRow(0);
  return ParseInt64Text(tbl.fieldText(0));
}

}  // namespace clientdb
