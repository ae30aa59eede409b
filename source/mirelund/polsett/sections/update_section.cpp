#include "polsett/sections/update_section.h"

#include <vector>

#include "grppol/grppol.h"
#include "internal/internal.h"
#include "orvaltum/orvaltum.h"
#include "polsett/frame/section_call.h"
#include "polsett/frame/section_rows.h"
#include "polsett/frame/stored_tables.h"

namespace {

using polsett::SectionCall;

constexpr polsett::MainTable kMain = {
    "UpdateSettings",
    "select * from UpdateSettings where PolicyId=%d;",
    "select * from UpdateSettings where PolicyId=%d;",
    "update UpdateSettings set AutomaticUpdate=%d,UpdateNotifyWindow=%d,UpdateFrequency=%d,"
    "UpdateStartTimeHr=%d,UpdateStartTimeMin=%d,UpdateRepeatHr=%d,UpdateMode=%d where "
    "PolicyId=%d;",
    "insert into UpdateSettings (PolicyId,AutomaticUpdate,UpdateNotifyWindow,UpdateFrequency,"
    "UpdateStartTimeHr,UpdateStartTimeMin,UpdateRepeatHr,UpdateMode ) values (%d, %d, %d, %d, %d, "
    "%d, %d, %d);",
};

constexpr FieldColumn kColumns[] = {
    POLSETT_FIELD(UPDATE_SETTINGS, AutomaticUpdate),
    POLSETT_FIELD(UPDATE_SETTINGS, UpdateNotifyWindow),
    POLSETT_FIELD(UPDATE_SETTINGS, UpdateFrequency),
    POLSETT_FIELD(UPDATE_SETTINGS, UpdateStartTimeHr),
    POLSETT_FIELD(UPDATE_SETTINGS, UpdateStartTimeMin),
    POLSETT_FIELD(UPDATE_SETTINGS, UpdateRepeatHr),
    POLSETT_FIELD(UPDATE_SETTINGS, UpdateMode),
};

constexpr polsett::ListTable kUrls = {
    "UpdateURLs",
    POLSETT_TABLE_ID_UPDATE_URLS,
    polsett::TableTest::RowCount,
    "select * from UpdateURLs where PolicyId=%d order by Position;",
    "insert into UpdateURLs (PolicyId,URL,Position,guid,um_name ) values (%d, %Q, %d, %Q, %Q);",
};

// The insert takes the URL, the position (from 1, not a field) and then the
// guid and the name.
const FieldColumn kUrlColumn[] = {POLSETT_COLUMN(UM_BASIC_INFO, strUrl, "URL")};
const FieldColumn kGuidNameColumns[] = {
    POLSETT_COLUMN(UM_BASIC_INFO, szGuid, "guid"),
    POLSETT_COLUMN(UM_BASIC_INFO, strUmName, "um_name"),
};
const FieldColumn kReadColumns[] = {
    POLSETT_COLUMN(UM_BASIC_INFO, szGuid, "guid"),
    POLSETT_COLUMN(UM_BASIC_INFO, strUmName, "um_name"),
    POLSETT_COLUMN(UM_BASIC_INFO, strUrl, "URL"),
};

// A row missing any of its three texts is not an update manager.
bool LacksText(const CppSQLite3Table& tbl) {
  return tbl.fieldIsNull("URL") || tbl.fieldIsNull("guid") || tbl.fieldIsNull("um_name");
}

// The policy's own update managers; false in *pbOwnRows when it has none
// (rows that were all skipped still count as its own).
bool ReadOwnUrls(SectionCall& call, WORD wPolicyId, UPDATE_SETTINGS* pRecord, bool* pbOwnRows) {
  *pbOwnRows = false;
  if (!polsett::ReaderFindsTable(call, kUrls.eTest, kUrls.pszName)) return true;
  CppSQLite3Table tbl = call.Load(kUrls.pszSelect, {wPolicyId});
  *pbOwnRows = tbl.numRows() > 0;
  return polsett::ReadRows(call, kUrls.pszName, tbl, kReadColumns, pRecord->vtUpdateURLs,
                           LacksText);
}

// Every update manager added to the product, asked of MySQL on every read:
// another process may change them at any time, and nothing short of asking
// tells whether it did. Its failure is only logged: a policy can still be
// read without them.
void ReadProductUrls(SectionCall& call, UPDATE_SETTINGS* pRecord) {
  std::vector<UM_BASIC_INFO> vtProduct;
  DWORD dwUmError = 0;
  if (!GetUMBasicInfoList(vtProduct, &dwUmError)) {
    call.Log(DBLOG_WARN, "GetUMBasicInfoList failed (Error: %lu) but not returning..",
             static_cast<unsigned long>(dwUmError));
    return;
  }
  pRecord->vtUpdateURLs.insert(pRecord->vtUpdateURLs.end(), vtProduct.begin(), vtProduct.end());
}

bool WriteUrls(SectionCall& call, WORD wPolicyId, const UPDATE_SETTINGS* pRecord) {
  if (!polsett::ClearOrCreateList(call, kUrls, wPolicyId)) return false;
  int nPosition = 0;
  for (const UM_BASIC_INFO& um : pRecord->vtUpdateURLs) {
    mirelund_sql::SqlValues values{wPolicyId};
    if (!polsett::AppendValues(call, {kUrlColumn, &um}, values)) return false;
    values.emplace_back(++nPosition);
    if (!polsett::AppendValues(call, {kGuidNameColumns, &um}, values)) return false;
    call.Run(kUrls.pszInsert, values);
  }
  return true;
}

}  // namespace

BOOL GetUpdateSetting(UPDATE_SETTINGS* pRecord, WORD wPolicyId, DWORD* pdwError) {
  return polsett::RunReader(DBLOG_HERE, polsett::kOneLine, pdwError, [&](SectionCall& call) {
    if (!polsett::ReadMainRow(call, kMain, wPolicyId, {{kColumns, pRecord}})) return false;
    bool bOwnRows = false;
    if (!ReadOwnUrls(call, wPolicyId, pRecord, &bOwnRows)) return false;
    if (!bOwnRows) ReadProductUrls(call, pRecord);
    return true;
  });
}

BOOL SetUpdateSetting(CppSQLite3DB* pDB, const UPDATE_SETTINGS* pRecord, WORD wPolicyId,
                      DWORD* pdwError) {
  return polsett::RunWriter(DBLOG_HERE, polsett::kOneLine, pDB, pdwError, [&](SectionCall& call) {
    return polsett::WriteMainRow(call, kMain, wPolicyId, {{kColumns, pRecord}}) &&
           WriteUrls(call, wPolicyId, pRecord);
  });
}

polsett::StoredTables polsett::UpdateStoredTables() {
  return {{kMain.pszName, {kColumns}}, {kUrls.pszName, {kReadColumns}}};
}
