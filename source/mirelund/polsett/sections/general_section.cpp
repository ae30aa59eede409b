#include "polsett/sections/general_section.h"

#include <string>

#include "internal/internal.h"
#include "polsett/exports/cipher_column.h"
#include "polsett/frame/section_call.h"
#include "polsett/frame/section_rows.h"
#include "polsett/frame/stored_tables.h"

namespace {

using polsett::SectionCall;

constexpr polsett::MainTable kMain = {
    "GeneralSettings",
    "select * from GeneralSettings where PolicyId=%d;",
    "select PolicyId from GeneralSettings where PolicyId=%d;",
    "update GeneralSettings set PasswordProtForClient=%d,Password=%Q,SelfProtection=%d,"
    "NewsAlert=%d,SafeModeProtection =%d,ARWBkup =%d,SafeBanking =%d,SecureBrowse =%d,"
    "ChangeTrayIconColorAfter =%d where PolicyId=%d;",
    "insert into GeneralSettings (PolicyId,PasswordProtForClient,Password,SelfProtection,"
    "NewsAlert,SafeModeProtection,ARWBkup,SafeBanking,SecureBrowse,ChangeTrayIconColorAfter ) "
    "values (%d, %d, %Q, %d, %d, %d, %d, %d, %d, %d);",
};

// What stands for the password's cipher text in the logged statement.
constexpr char kMaskedPassword[] = "********";

// Stored cipher texts are deciphered from a buffer of 600 bytes: 299 UTF-16
// units and a terminator. A longer one cannot have come from this writer.
constexpr size_t kCipherUnits = 299;
constexpr size_t kPasswordChars = sizeof(GENERAL_SETTINGS::Password) / sizeof(WCHAR);

bool ReadPassword(FieldCall& call, const char* pszText, void* pvField) {
  return polsett::ReadCipheredField(call, pszText, pvField, kPasswordChars, kCipherUnits);
}

// The columns around the password, in the statements' order.
constexpr FieldColumn kProtection[] = {POLSETT_FIELD(GENERAL_SETTINGS, PasswordProtForClient)};
constexpr FieldColumn kOptions[] = {
    POLSETT_FIELD(GENERAL_SETTINGS, SelfProtection),
    POLSETT_FIELD(GENERAL_SETTINGS, NewsAlert),
    POLSETT_FIELD(GENERAL_SETTINGS, SafeModeProtection),
    POLSETT_FIELD(GENERAL_SETTINGS, ARWBkup),
    POLSETT_FIELD(GENERAL_SETTINGS, SafeBanking),
    POLSETT_FIELD(GENERAL_SETTINGS, SecureBrowse),
    POLSETT_FIELD(GENERAL_SETTINGS, ChangeTrayIconColorAfter),
};
// The reader deciphers the column into the field.
constexpr FieldColumn kPasswordRead[] = {
    POLSETT_FIELD(GENERAL_SETTINGS, Password).LogNull().Hooks(ReadPassword, nullptr)};
// The writer stores the text it has enciphered before (or its mask, for the log).
const FieldColumn kPasswordStored[] = {polsett::ElementColumn<std::string>("Password")};

// The stored form of the record's password: its cipher text's UTF-16 units
// in the blob text form.
bool EncipherPassword(SectionCall& call, const GENERAL_SETTINGS* pRecord, std::string& strStored) {
  mirelund_sql::SqlValue value(nullptr);
  if (!polsett::CipheredFieldValue(call, pRecord->Password, kPasswordChars, &value)) return false;
  strStored = value.Text();
  return true;
}

// The update or insert with the password given as strPassword.
bool StatementValues(SectionCall& call, bool bExists, WORD wPolicyId,
                     const GENERAL_SETTINGS* pRecord, const std::string& strPassword,
                     mirelund_sql::SqlValues& values) {
  return polsett::MainRowValues(
      call, bExists, wPolicyId,
      {{kProtection, pRecord}, {kPasswordStored, &strPassword}, {kOptions, pRecord}}, values);
}

}  // namespace

BOOL GetGeneralSetting(GENERAL_SETTINGS* pRecord, WORD wPolicyId, DWORD* pdwError) {
  return polsett::RunReader(DBLOG_HERE, polsett::kOneLine, pdwError, [&](SectionCall& call) {
    return polsett::ReadMainRow(
        call, kMain, wPolicyId,
        {{kProtection, pRecord}, {kPasswordRead, pRecord}, {kOptions, pRecord}});
  });
}

BOOL SetGeneralSetting(CppSQLite3DB* pDB, const GENERAL_SETTINGS* pRecord, WORD wPolicyId,
                       DWORD* pdwError) {
  return polsett::RunWriter(DBLOG_HERE, polsett::kOneLine, pDB, pdwError, [&](SectionCall& call) {
    const bool bExists = polsett::HasMainRow(call, kMain, wPolicyId);
    std::string strStored;
    if (!EncipherPassword(call, pRecord, strStored)) return false;
    // The statement is logged with the password masked: its cipher text
    // gives the password back to anyone who has the library's key.
    mirelund_sql::SqlValues values;
    mirelund_sql::SqlValues masked;
    if (!StatementValues(call, bExists, wPolicyId, pRecord, strStored, values) ||
        !StatementValues(call, bExists, wPolicyId, pRecord, kMaskedPassword, masked))
      return false;
    const char* pszStatement = bExists ? kMain.pszUpdate : kMain.pszInsert;
    call.Log(DBLOG_INFO, bExists ? "Update=%s" : "Insert=%s",
             mirelund_sql::FormatSql(pszStatement, masked).c_str());
    call.Run(pszStatement, values);
    return true;
  });
}

polsett::StoredTables polsett::GeneralStoredTables() {
  return {{kMain.pszName, {kProtection, kOptions}}};
}
