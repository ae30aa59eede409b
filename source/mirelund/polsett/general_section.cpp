#include "polsett/general_section.h"

#include <cstring>
#include <string>

#include "internal/dbcipher.h"
#include "internal/internal.h"
#include "polsett/section_call.h"
#include "polsett/section_rows.h"

namespace {

using polsett::Column;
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
constexpr size_t kPasswordUnits = sizeof(GENERAL_SETTINGS::Password) / sizeof(WCHAR) - 1;

bool ReadPassword(SectionCall& call, const char* pszText, void* pvField);

// The columns around the password, in the statements' order.
constexpr Column kProtection[] = {POLSETT_FIELD(GENERAL_SETTINGS, PasswordProtForClient)};
constexpr Column kOptions[] = {
    POLSETT_FIELD(GENERAL_SETTINGS, SelfProtection),
    POLSETT_FIELD(GENERAL_SETTINGS, NewsAlert),
    POLSETT_FIELD(GENERAL_SETTINGS, SafeModeProtection),
    POLSETT_FIELD(GENERAL_SETTINGS, ARWBkup),
    POLSETT_FIELD(GENERAL_SETTINGS, SafeBanking),
    POLSETT_FIELD(GENERAL_SETTINGS, SecureBrowse),
    POLSETT_FIELD(GENERAL_SETTINGS, ChangeTrayIconColorAfter),
};
// The reader deciphers the column into the field.
constexpr Column kPasswordRead[] = {
    POLSETT_FIELD(GENERAL_SETTINGS, Password).Hooks(ReadPassword, nullptr)};
// The writer stores the text it has enciphered before (or its mask, for the log).
const Column kPasswordStored[] = {polsett::ElementColumn<std::string>("Password")};

bool FailDecipher(SectionCall& call) {
  call.Log(DBLOG_DEBUG, "DecryptDataW() failed...");
  call.SetError(ERR_MIRELUND_INVALID_PARAM);
  return false;
}

// The plain text into the field, cut at 19 units (never inside a pair).
void StorePassword(SectionCall& call, const std::u16string& wstrPlain, void* pvField) {
  size_t nKeep = wstrPlain.size();
  if (nKeep > kPasswordUnits) {
    nKeep = kPasswordUnits;
    if (wstrPlain[nKeep - 1] >= 0xD800 && wstrPlain[nKeep - 1] <= 0xDBFF) --nKeep;
    call.Log(DBLOG_WARN, "Value of column Password cut to fit its field (%zu to %zu characters).",
             wstrPlain.size(), nKeep);
  }
  std::memcpy(pvField, wstrPlain.data(), nKeep * sizeof(WCHAR));
}

bool ReadPassword(SectionCall& call, const char* pszText, void* pvField) {
  if (pszText == nullptr) {
    call.Log(DBLOG_INFO, "(%s.%s) is NULL.", kMain.pszName, "Password");
    return true;
  }
  std::memset(pvField, 0, sizeof(GENERAL_SETTINGS::Password));
  CppSQLite3BlobBuffer blob;
  blob.setEncoded(pszText);
  const unsigned char* pBytes = blob.getBinary();  // "Cannot decode binary"
  const size_t cbCipher = static_cast<size_t>(blob.binaryLength());
  if (cbCipher > kCipherUnits * sizeof(WCHAR)) return FailDecipher(call);
  std::u16string wstrCipher(kCipherUnits + 1, u'\0');
  std::memcpy(&wstrCipher[0], pBytes, cbCipher);
  std::u16string wstrPlain;
  if (!DecryptDataW(wstrCipher.c_str(), wstrPlain)) return FailDecipher(call);
  StorePassword(call, wstrPlain, pvField);
  return true;
}

// The stored form of the record's password: its cipher text's UTF-16 units
// in the blob text form.
bool EncipherPassword(SectionCall& call, const GENERAL_SETTINGS* pRecord, std::string& strStored) {
  WCHAR wszPlain[sizeof(GENERAL_SETTINGS::Password) / sizeof(WCHAR) + 1] = {};
  std::memcpy(wszPlain, pRecord->Password, sizeof(GENERAL_SETTINGS::Password));
  std::u16string wstrCipher;
  if (!EncryptDataW(wszPlain, wstrCipher)) {
    call.Log(DBLOG_ERROR, "EncryptDataW() Failed.");
    call.SetError(ERR_MIRELUND_INVALID_PARAM);
    return false;
  }
  CppSQLite3BlobBuffer blob;
  blob.setBinary(reinterpret_cast<const unsigned char*>(wstrCipher.data()),
                 static_cast<int>(wstrCipher.size() * sizeof(WCHAR)));
  strStored = blob.getEncoded();
  return true;
}

// The update or insert with the password given as strPassword.
bool StatementValues(SectionCall& call, bool bExists, WORD wPolicyId,
                     const GENERAL_SETTINGS* pRecord, const std::string& strPassword,
                     polsett::SqlValues& values) {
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
    polsett::SqlValues values;
    polsett::SqlValues masked;
    if (!StatementValues(call, bExists, wPolicyId, pRecord, strStored, values) ||
        !StatementValues(call, bExists, wPolicyId, pRecord, kMaskedPassword, masked))
      return false;
    const char* pszStatement = bExists ? kMain.pszUpdate : kMain.pszInsert;
    call.Log(DBLOG_INFO, bExists ? "Update=%s" : "Insert=%s",
             polsett::FormatSql(pszStatement, masked).c_str());
    call.Run(pszStatement, values);
    return true;
  });
}
