/*
 * Holds the out-of-line members that a conversion's shared state needs. A statement text that is
 * too long stops the conversion. Policy 0's preset row is read from "rizuvu.db". Tables of the
 * working copy are created and their fields checked, and a rebuild drops a table, remakes it and
 * then runs the statement text, so Statement() must be formatted before RebuildTable is called.
 */
#include "polimport/convert_work.h"

#include "grppol/grppol.h"
#include "polimport/polimport_limits.h"

namespace convert_policies {

void StatementText::Refuse() {
  throw ConvertStop{ERR_MIRELUND_INVALID_PARAM, "StringCchPrintfA failed."};
}

CppSQLite3Table ConvertWork::PreConfigRow(const char* pszTable, const char* pszNoRow) {
  const std::string strSelect = std::string("select * from ") + pszTable + " where PolicyId=%d;";
  // The select runs on "rizuvu.db" (m_pDB), not on the working copy, with policy id 0 put in
  // through the quoting builder.
  CppSQLite3Table row = m_pDB->loadTable(m_call.Format(strSelect.c_str(), {0}).c_str());
  if (row.numRows() == 0) {
    m_call.Log(DBLOG_ERROR, "%s", pszNoRow);
    throw ConvertStop{};
  }
  row.setRow(0);
  return row;
}

void ConvertWork::CreateTable(DWORD dwTableId, const char* pszTableId) {
  DWORD dwCreator = 0;
  if (CreatePolicySettingTable(&Imp(), dwTableId, &dwCreator)) return;
  m_call.Log(DBLOG_ERROR, "CreatePolicySettingTable (%s) failed.", pszTableId);
  throw ConvertStop{};
}

void ConvertWork::CheckRowsRead(polimport::FileTables eTables, const char* pszSchema) {
  DWORD dwError = ERR_MIRELUND_SUCCESS;
  if (!polimport::CheckFileFields(Imp(), pszSchema, eTables, &dwError))
    throw ConvertStop{dwError};
}

void ConvertWork::RebuildTable(const char* pszTable, DWORD dwTableId, const char* pszTableId) {
  m_call.Run((std::string("drop table ") + pszTable + ";").c_str(), {});
  CreateTable(dwTableId, pszTableId);
  RunStatement();
}

}  // namespace convert_policies
