// The steps of the settings copy that convert passwords, give restricted
// sites new keys, rebuild the update URLs and hand the firewall exceptions
// to their importer.
#include <cstring>
#include <optional>

#include "grppol/grppol.h"
#include "shared/dbcipher.h"
#include "polimport/fwimport.h"
#include "internal/internal.h"
#include "polimport/polimport_copy.h"
#include "polsett/frame/frame.h"
#include "shared/dblog.h"

namespace polimport {
namespace {

using mirelund_sql::SqlValues;

// What a hidden password shows in the failure line.
constexpr char kHidden[] = "<hidden>";
// The buffer a decoded password had to fit, terminator included.
constexpr size_t kPasswordBytes = 600;

enum class Password { NoRow, Converted, Failed };

// A file before "7.0" stores a password as the blob text of its plain
// UTF-16 bytes; "rizuvu.db" stores the blob text of its cipher text. An SQL
// NULL stays NULL (strOut empty).
Password ConvertPassword(PolicyCopy& copy, const char* pszSelect, const char* pszFailed,
                         std::optional<std::string>& strOut) {
  // Reads only the Password column of the imported policy's row from the attached file; the
  // statement's two placeholders take the attach name and the import id, in that order.
  const CppSQLite3Table row = copy.Load(pszSelect, {copy.Attach(), copy.ImportId()});
  // strOut is left untouched on this path, so a value the caller held before survives a NoRow
  // result.
  if (row.numRows() == 0) return Password::NoRow;
  strOut.reset();
  // A NULL column counts as converted: strOut was just reset, so the later statement writes NULL
  // for the password.
  if (row.fieldIsNull(0)) return Password::Converted;
  std::u16string wstrPlain = DecodeWideText(row.fieldText(0));
  // The test leaves room for a terminator. With a two-byte WCHAR, 299 units take 598 bytes and
  // pass, while 300 units take 600 bytes and fail, storing ERR_MIRELUND_INVALID_PARAM in the
  // shared error slot.
  if (wstrPlain.size() * sizeof(WCHAR) >= kPasswordBytes) {
    DBLOG(DBLOG_ERROR, "The stored password takes %zu bytes; at most %zu fit.",
          wstrPlain.size() * sizeof(WCHAR), kPasswordBytes - sizeof(WCHAR));
    *copy.Error() = ERR_MIRELUND_INVALID_PARAM;
    return Password::Failed;
  }
  // Cuts the text at its first zero unit so trailing padding is not encrypted: a decoded "ab"
  // followed by two zero units has size 4 and becomes size 2.
  wstrPlain.resize(std::char_traits<char16_t>::length(wstrPlain.c_str()));
  std::u16string wstrCipher;
  // On failure the caller's message, which names the settings table, is logged and Failed stops
  // the caller's step.
  if (!EncryptDataW(wstrPlain.c_str(), wstrCipher)) {
    DBLOG(DBLOG_ERROR, "%s", pszFailed);
    return Password::Failed;
  }
  // The cipher text is stored in the same blob-text form that the plain password arrived in.
  strOut = EncodeWideText(wstrCipher);
  return Password::Converted;
}

// An empty optional becomes a null text pointer, which is the value the %Q password placeholder
// receives for an SQL NULL; a present optional becomes its text.
mirelund_sql::SqlValue Text(const std::optional<std::string>& strValue) {
  return strValue ? mirelund_sql::SqlValue(*strValue)
                  : mirelund_sql::SqlValue(static_cast<const char*>(nullptr));
}

// The values of a statement with the password value first after the
// policy id, and the same with the password hidden.
struct SecretValues {
  // The list bound to the statement that is actually run.
  SqlValues values;
  // The same list with the password slot holding kHidden instead of the password.
  SqlValues shown;
};

SecretValues WithPassword(PolicyCopy& copy, const std::optional<std::string>& strPassword,
                          const SqlValues& vtDefaults) {
  SecretValues out;
  // The order follows the placeholders: new policy id, password, default columns, attach name,
  // import id. For kGeneralNoSafeBanking that gives seven values for its seven placeholders.
  out.values = {copy.NewId(), Text(strPassword)};
  out.shown = {copy.NewId(), kHidden};
  // Both lists get the same tail, so the hidden list lines up with the real one value for value.
  for (SqlValues* pValues : {&out.values, &out.shown}) {
    pValues->insert(pValues->end(), vtDefaults.begin(), vtDefaults.end());
    pValues->emplace_back(copy.Attach());
    pValues->emplace_back(copy.ImportId());
  }
  return out;
}

// --- General settings: by ARWBkup and SafeBanking, with the file's
// password or a converted one.
struct GeneralCase {
  const char* pszPlain;      // the file's password column
  const char* pszConverted;  // "%Q AS Password"
  // Columns read from policy 0 in main to fill the %d slots that the file cannot supply, in
  // placeholder order; empty when the file has every column.
  std::vector<const char*> vtDefaults;
  const char* pszNoDefaults;  // null: an empty policy 0 fails as a database error
};

// The file has every column, so policy 0 is never read.
const GeneralCase kGeneralCurrent = {
    "insert or replace into main.GeneralSettings select %d AS PolicyId, PasswordProtForClient, "
    "Password, SelfProtection, NewsAlert, SafeModeProtection, ARWBkup, SafeBanking, SecureBrowse, "
    "ChangeTrayIconColorAfter from %s.GeneralSettings where PolicyId=%d;",
    "insert or replace into main.GeneralSettings select %d AS PolicyId, PasswordProtForClient, "
    "%Q AS Password, SelfProtection, NewsAlert, SafeModeProtection, ARWBkup, SafeBanking, "
    "SecureBrowse, ChangeTrayIconColorAfter from %s.GeneralSettings where PolicyId=%d;",
    {},
    nullptr};
// The file has ARWBkup but lacks SafeBanking: three columns come from policy 0, and a missing
// policy 0 row is logged and fails the step.
const GeneralCase kGeneralNoSafeBanking = {
    "insert or replace into main.GeneralSettings select %d AS PolicyId, PasswordProtForClient, "
    "Password, SelfProtection, NewsAlert, SafeModeProtection, ARWBkup,  %d AS SafeBanking,  %d AS "
    "SecureBrowse,  %d AS ChangeTrayIconColorAfter from %s.GeneralSettings where PolicyId=%d;",
    "insert or replace into main.GeneralSettings select %d AS PolicyId, PasswordProtForClient, "
    "%Q AS Password, SelfProtection, NewsAlert, SafeModeProtection, ARWBkup,  %d AS SafeBanking,  "
    "%d AS SecureBrowse,  %d AS ChangeTrayIconColorAfter from %s.GeneralSettings where "
    "PolicyId=%d;",
    {"SafeBanking", "SecureBrowse", "ChangeTrayIconColorAfter"},
    "TABLE_NAME_GENERAL_SETTINGS no record found for preconfig policy."};
// The file lacks ARWBkup: four columns come from policy 0, and because pszNoDefaults is null, a
// missing policy 0 row throws.
const GeneralCase kGeneralNoArwBkup = {
    "insert or replace into main.GeneralSettings select %d AS PolicyId, PasswordProtForClient, "
    "Password, SelfProtection, NewsAlert, SafeModeProtection, %d AS ARWBkup, %d AS SafeBanking, "
    "%d AS SecureBrowse, %d AS ChangeTrayIconColorAfter from %s.GeneralSettings where "
    "PolicyId=%d;",
    "insert or replace into main.GeneralSettings select %d AS PolicyId, PasswordProtForClient, "
    "%Q AS Password, SelfProtection, NewsAlert, SafeModeProtection, %d AS ARWBkup, %d AS "
    "SafeBanking, %d AS SecureBrowse, %d AS ChangeTrayIconColorAfter from %s.GeneralSettings "
    "where PolicyId=%d;",
    {"ARWBkup", "SafeBanking", "SecureBrowse", "ChangeTrayIconColorAfter"},
    nullptr};

const GeneralCase& ChooseGeneralCase(PolicyCopy& copy) {
  // ARWBkup is tested first, so a file lacking both columns takes the four-default case rather
  // than the three-default one.
  if (!copy.FileHasColumn("GeneralSettings", "ARWBkup")) return kGeneralNoArwBkup;
  if (!copy.FileHasColumn("GeneralSettings", "SafeBanking")) return kGeneralNoSafeBanking;
  return kGeneralCurrent;
}

// Policy 0's values of the case; false (logged) when policy 0 has no row
// and the case says so, a database error when it does not.
bool GeneralDefaults(PolicyCopy& copy, const GeneralCase& generalCase, SqlValues& vtDefaults) {
  // The current layout needs no defaults, so policy 0 is not read.
  if (generalCase.vtDefaults.empty()) return true;
  const CppSQLite3Table row = copy.PolicyZeroRow("GeneralSettings");
  if (row.numRows() == 0) {
    // The exception reaches the catch in ImportPolicyByIdEx, which logs the last statement and
    // records ERR_MIRELUND_QUERY.
    if (generalCase.pszNoDefaults == nullptr)
      throw CppSQLite3Exception(CPPSQLITE_ERROR, "no policy 0 row of GeneralSettings");
    DBLOG(DBLOG_ERROR, "%s", generalCase.pszNoDefaults);
    return false;
  }
  // PolicyZeroRow has already moved to row 0, so the fields are read in vtDefaults order, matching
  // the %d order of the statements.
  PolicyCopy::AddColumns(row, generalCase.vtDefaults, vtDefaults);
  return true;
}

// --- Update URLs.
const UM_BASIC_INFO* MatchManager(const IMPORT_POL_MYSQL_DATA& data, const char* pszFileValue) {
  // The first manager that matches wins, so a later duplicate in vtUmBasicInfo is never chosen.
  for (const UM_BASIC_INFO& manager : data.vtUmBasicInfo) {
    if (data.byUmFromGlobalUpdateUrls) {
      // Exact, case-sensitive comparison of the whole URL.
      if (manager.strUrl == pszFileValue) return &manager;
    } else {
      // The file value is cut to at most 39 characters in a zeroed 40-byte buffer, so it is always
      // terminated, and it is then compared with the guid regardless of case.
      char szGuid[40] = {};
      std::strncpy(szGuid, pszFileValue, sizeof(szGuid) - 1);
      if (_stricmp(manager.szGuid, szGuid) == 0) return &manager;
    }
  }
  return nullptr;
}

void AddUpdateUrl(PolicyCopy& copy, const UM_BASIC_INFO& manager, int nPosition) {
  // The row takes the manager's URL, guid and name rather than the file's text; only the position
  // comes from the caller.
  copy.Run(
      "insert into main.UpdateURLs (PolicyId, URL, Position, guid, um_name ) values (%d, %Q, %d, "
      "%Q, %Q);",
      {copy.NewId(), manager.strUrl, nPosition, manager.szGuid, manager.strUmName});
}

}  // namespace

bool CopyInternetSettings(PolicyCopy& copy) {
  // A negative count and zero both fail here, because this settings row is required.
  if (copy.FileCount("InternetSettings") <= 0) {
    DBLOG(DBLOG_ERROR, "TABLE_NAME_INTERNET_SETTINGS not found.");
    return false;
  }
  // Passwords that are already encrypted are copied as they stand, together with the rest of the
  // row.
  if (copy.Data().bPasswordsEncrypted) {
    copy.Run(
        "insert or replace into main.InternetSettings select %d AS PolicyId, ProxyStatus, "
        "ProxyType, ProxyServer, ProxyPort, UserName, Password, AddAsException from "
        "%s.InternetSettings where PolicyId=%d;",
        {copy.NewId(), copy.Attach(), copy.ImportId()});
    return true;
  }
  std::optional<std::string> strPassword;
  // The password itself is never logged.
  switch (ConvertPassword(copy, "select Password from %s.InternetSettings where PolicyId=%d;",
                          "EncryptDataW() Failed for Ineternet setting's password.",
                          strPassword)) {
    // The file has no row for the imported policy, so nothing is copied and the step still
    // succeeds.
    case Password::NoRow: return true;
    case Password::Failed: return false;
    case Password::Converted: break;
  }
  // There are no default columns here, so the values are new id, password, attach name and import
  // id.
  const SecretValues values = WithPassword(copy, strPassword, {});
  // RunSecret is given the hidden list alongside the real one.
  copy.RunSecret(
      "insert or replace into main.InternetSettings select %d AS PolicyId, ProxyStatus, ProxyType, "
      "ProxyServer, ProxyPort, UserName, %Q ASPassword, AddAsException from %s.InternetSettings "
      "where PolicyId=%d;",
      values.values, values.shown);
  return true;
}

bool CopyGeneralSettings(PolicyCopy& copy) {
  if (copy.FileCount("GeneralSettings") <= 0) {
    DBLOG(DBLOG_ERROR, "TABLE_NAME_GENERAL_SETTINGS not found.");
    return false;
  }
  std::optional<std::string> strPassword;
  // The password is converted before the layout is chosen, so a NoRow result ends the step before
  // policy 0 is read.
  const bool bConvert = !copy.Data().bPasswordsEncrypted;
  if (bConvert) {
    switch (ConvertPassword(copy, "select Password from %s.GeneralSettings where PolicyId=%d;",
                            "EncryptDataW() Failed for general setting's password.",
                            strPassword)) {
      case Password::NoRow: return true;
      case Password::Failed: return false;
      case Password::Converted: break;
    }
  }
  const GeneralCase& generalCase = ChooseGeneralCase(copy);
  SqlValues vtDefaults;
  // Fails or throws here when the chosen layout needs policy 0 values and policy 0 has no row.
  if (!GeneralDefaults(copy, generalCase, vtDefaults)) return false;
  if (bConvert) {
    const SecretValues values = WithPassword(copy, strPassword, vtDefaults);
    copy.RunSecret(generalCase.pszConverted, values.values, values.shown);
    return true;
  }
  // Without conversion the Password column is copied from the file, so the defaults follow
  // directly after the new id.
  SqlValues values = {copy.NewId()};
  values.insert(values.end(), vtDefaults.begin(), vtDefaults.end());
  values.emplace_back(copy.Attach());
  values.emplace_back(copy.ImportId());
  copy.Run(generalCase.pszPlain, values);
  return true;
}

bool CopyRestrictedSites(PolicyCopy& copy) {
  // Counted before deleting, so the later test can tell a missing main table (negative) from an
  // empty one.
  const int nMain = copy.MainCount("WebSecRestrictedSites");
  if (nMain > 0) {
    // The addresses go first because their delete finds URLIDs through the site rows that the next
    // statement removes.
    copy.Run(
        "delete from main.WebSecURLIP where URLID in (select URLID from "
        "main.WebSecRestrictedSites where PolicyId =%d);",
        {copy.NewId()});
    copy.Run("delete from main.WebSecRestrictedSites where PolicyId =%d;", {copy.NewId()});
  }
  // Old rows are cleared even when the file has no sites, so the new policy ends up with none.
  if (copy.FileCount("WebSecRestrictedSites") <= 0) return true;
  // The main table is created only when it is missing.
  if (nMain < 0 && !copy.Create(POLSETT_TABLE_ID_WEBSEC_RESTRICTED_SITES)) return false;
  CppSQLite3Table sites = copy.Load("select * from %s.WebSecRestrictedSites where PolicyId=%d;",
                                    {copy.Attach(), copy.ImportId()});
  for (int nRow = 0; nRow < sites.numRows(); ++nRow) {
    sites.setRow(nRow);
    const int nBlockSubdomain = sites.getIntField("BlockSubdomain");
    // A NULL URL is stored as an empty string.
    const char* pszUrl = sites.fieldIsNull("URL") ? "" : sites.fieldText("URL");
    // A NULL URLID makes SQLite assign a fresh key, so the file's keys are never reused in main.
    copy.Run(
        "insert into main.WebSecRestrictedSites (URLID, PolicyId, URL, BlockSubdomain ) values "
        "(NULL, %d, %Q, %d);",
        {copy.NewId(), pszUrl, nBlockSubdomain});
    // The key of the row just made, also when the policy lists the URL twice.
    const int nUrlId = copy.Db().runScalar("select last_insert_rowid();");
    // Moves the site's addresses from the file's URLID to the new key: file site 7 stored as 42
    // brings its addresses under 42.
    copy.Run(
        "insert into main.WebSecURLIP select %d AS URLID, IPAddress from %s.WebSecURLIP where "
        "URLID=%d;",
        {nUrlId, copy.Attach(), sites.getIntField("URLID")});
  }
  return true;
}

bool CopyUpdateUrls(PolicyCopy& copy) {
  const int nMain = copy.MainCount("UpdateURLs");
  if (nMain > 0) copy.Run("delete from main.UpdateURLs where PolicyId =%d;", {copy.NewId()});
  const IMPORT_POL_MYSQL_DATA& data = copy.Data();
  const int nFile = copy.FileCount("UpdateURLs");
  // With no managers and no file rows there is nothing to write.
  if (data.vtUmBasicInfo.empty() && nFile <= 0) return true;
  // An optional table like the other lists: a file without it leaves the
  // policy without update URLs rather than failing the whole import.
  if (nFile < 0) {
    DBLOG(DBLOG_WARN, "TABLE_NAME_UPDATE_URLS not found, so skipped.");
    return true;
  }
  if (nMain < 0 && !copy.Create(POLSETT_TABLE_ID_UPDATE_URLS)) return false;
  // LoadFile runs on the file database itself, so the table has no attach prefix. Ordering by
  // Position keeps the file's sequence.
  CppSQLite3Table rows = copy.LoadFile(
      data.byUmFromGlobalUpdateUrls
          ? "select URL from UpdateURLs where PolicyId=%d order by Position;"
          : "select guid from UpdateURLs where PolicyId=%d order by Position;",
      {copy.ImportId()});
  int nPosition = 1;
  // A file table with no rows for the policy lists every manager, numbered from 1 in vtUmBasicInfo
  // order.
  if (rows.numRows() == 0) {
    for (const UM_BASIC_INFO& manager : data.vtUmBasicInfo) AddUpdateUrl(copy, manager, nPosition++);
    return true;
  }
  // An unmatched row keeps its place: the numbering has a gap there.
  for (int nRow = 0; nRow < rows.numRows(); ++nRow, ++nPosition) {
    rows.setRow(nRow);
    const char* pszValue = rows.fieldIsNull(0) ? "" : rows.fieldText(0);
    // With file rows A, B and C where B matches no manager, A is written at position 1 and C at
    // position 3. With no managers at all, nothing is written.
    if (const UM_BASIC_INFO* pManager = MatchManager(data, pszValue))
      AddUpdateUrl(copy, *pManager, nPosition);
  }
  return true;
}

bool CopyFirewall(PolicyCopy& copy) {
  if (copy.FileCount("FirewallSettings") <= 0) {
    DBLOG(DBLOG_ERROR, "TABLE_NAME_FIREWALL_SETTINGS not found.");
    return false;
  }
  // A file without MonitorWiFi also keeps its exceptions in the older layout.
  BYTE bOldLayout = 0;
  // The file lacks the column, so MonitorWiFi comes from policy 0 in main while the other columns
  // still come from the file.
  if (!copy.FileHasColumn("FirewallSettings", "MonitorWiFi")) {
    CppSQLite3Table preset =
        copy.Load("select MonitorWiFi from main.FirewallSettings where PolicyId=%d;", {0});
    // A missing policy 0 row throws to ImportPolicyByIdEx.
    if (preset.numRows() == 0)
      throw CppSQLite3Exception(CPPSQLITE_ERROR, "no policy 0 row of FirewallSettings");
    preset.setRow(0);
    // Only the low byte is kept for the BYTE bound to the %d slot.
    const BYTE byMonitorWiFi = static_cast<BYTE>(preset.getIntField(0) & 0xFF);
    copy.Run(
        "insert or replace into main.FirewallSettings select %d AS PolicyId, FirewallStatus, "
        "FirewallLevel, NotifyUserOnViolation, FirewallReport,  %d AS MonitorWiFi from "
        "%s.FirewallSettings where PolicyId=%d;",
        {copy.NewId(), byMonitorWiFi, copy.Attach(), copy.ImportId()});
    bOldLayout = 1;
  } else {
    copy.Run(
        "insert or replace into main.FirewallSettings select %d AS PolicyId, FirewallStatus, "
        "FirewallLevel, NotifyUserOnViolation, FirewallReport, MonitorWiFi from "
        "%s.FirewallSettings where PolicyId=%d;",
        {copy.NewId(), copy.Attach(), copy.ImportId()});
  }
  // The exceptions are imported after the settings row exists; bOldLayout tells the importer which
  // exception layout the file uses.
  if (ImportFirewallExceptions(&copy.File(), copy.Attach(), &copy.Db(), copy.ImportId(),
                               copy.NewId(), bOldLayout, copy.Data().wszInbound,
                               copy.Data().wszOutbound, copy.Error()))
    return true;
  // Logs the code that the importer wrote through copy.Error().
  DBLOG(DBLOG_ERROR, "ImportFirewallExceptions failed, Error: %lu.",
        static_cast<unsigned long>(*copy.Error()));
  return false;
}

}  // namespace polimport
