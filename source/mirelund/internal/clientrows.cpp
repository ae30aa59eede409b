#include "internal/clientrows.h"

#include <common/timeconv.h>

#include <cstring>

#include "shared/dblog.h"
#include "shared/fieldconv.h"

namespace {

// The accessors of one current row, one per way a column is read. Fields
// of the packed records are reached through untyped pointers or by value,
// never through pointers that assume alignment.
class RowReader {
 public:
  explicit RowReader(CppMySqlTable& tbl) : m_tbl(tbl) {}

  int64_t Int64(const char* pszColumn) { return ParseInt64Text(m_tbl.fieldText(pszColumn)); }

  // The stored integer cut to the field's width.
  template <typename T>
  T Integer(const char* pszColumn) {
    return static_cast<T>(Int64(pszColumn));
  }

  // A time of 0 or less (or one past the calendar) leaves the field as the
  // caller set it; the milliseconds and the two bytes after the time are
  // never written.
  void Date(const char* pszColumn, RECORD_DATE* pField, bool bWithSeconds) {
    SYSTEMTIME st;
    std::memcpy(&st, pField, sizeof(st));  // the time leads the field
    const int64_t llTime = Int64(pszColumn);
    const bool bDone = bWithSeconds ? ConvertTime64ToSystemTime(llTime, &st)
                                    : ConvertTime64ToSystemTimeWithoutSeconds(llTime, &st);
    if (bDone) std::memcpy(pField, &st, sizeof(st));
  }

  template <size_t N>
  void Text(const char* pszColumn, char (&field)[N], bool bKeepUtf8 = false) {
    CopyTextToField(pszColumn, m_tbl.fieldText(pszColumn), field, N, bKeepUtf8);
  }

  // Blob columns: only when not NULL, as many bytes as the value has.
  template <size_t N>
  void Raw(const char* pszColumn, BYTE (&field)[N]) {
    const char* pData = m_tbl.fieldText(pszColumn);
    if (pData == nullptr) return;
    CopyBytesToField(pszColumn, pData, static_cast<size_t>(m_tbl.fieldLength(pszColumn)), field,
                     N);
  }

  void Utf8Wide(const char* pszColumn, void* pvField, size_t cchField) {
    const char* pszText = m_tbl.fieldText(pszColumn);
    if (pszText != nullptr) CopyUtf8ToWideField(pszColumn, pszText, pvField, cchField);
  }

  void AnsiWide(const char* pszColumn, void* pvField, size_t cchField) {
    CopyAnsiToWideField(pszColumn, m_tbl.fieldText(pszColumn), pvField, cchField);
  }

  void IPv6(const char* pszColumn, void* pvWords) {
    WORD wWords[8];
    std::memcpy(wWords, pvWords, sizeof(wWords));
    if (ConvertIPv6StringToWords(m_tbl.fieldText(pszColumn), wWords))
      std::memcpy(pvWords, wWords, sizeof(wWords));
  }

 private:
  CppMySqlTable& m_tbl;
};

// Every integer field has the name of its column.
#define READ_INT(row, p, member) (p)->member = (row).Integer<decltype((p)->member)>(#member)
#define WIDE_FIELD(p, member) (p)->member, sizeof((p)->member) / sizeof(WCHAR)

void ReadAgent(RowReader& row, CLIENTAGENTINFO* p) {
  row.Text("guid", p->guid);
  row.Utf8Wide("computer_name", WIDE_FIELD(p, computer_name));
  row.Utf8Wide("domain_name", WIDE_FIELD(p, domain_name));
  std::memset(p->username, 0, sizeof(p->username));
  row.Raw("username", p->username);
  READ_INT(row, p, ip_address);
  row.IPv6("ip_v6_address", p->ip_v6_address);
  READ_INT(row, p, client_type);
  READ_INT(row, p, client_port);
  READ_INT(row, p, client_status);
  row.Date("connection_time", &p->connection_time, true);
  row.Date("info_time", &p->info_time, false);
  READ_INT(row, p, exclusion);
  READ_INT(row, p, offline_task);
  READ_INT(row, p, GroupId);
  row.Raw("version", p->version);
  READ_INT(row, p, ip_address_from_client);
  row.Text("macid1", p->macid1);
  row.Text("macid2", p->macid2);
  row.Text("macid3", p->macid3);
  READ_INT(row, p, boot_scan_mode);
  READ_INT(row, p, roaming_client);
  row.Raw("rp_state_id", p->rp_state_id);
  READ_INT(row, p, is_roaming_state);
  READ_INT(row, p, rp_connection_time);
  READ_INT(row, p, ip_add_from_rp_client);
  READ_INT(row, p, policy_status);
  row.Raw("clnt_special_sp_version", p->clnt_special_sp_version);
  READ_INT(row, p, clnt_disconnected_on);
  READ_INT(row, p, client_inst_netwk);
}

void ReadAV(RowReader& row, CLIENTAVINFO* p) {
  READ_INT(row, p, InstallationStatus);
  row.Text("InstallerLog", p->InstallerLog);
  row.AnsiWide("ProductName", WIDE_FIELD(p, ProductName));
  row.Raw("ProductVersion", p->ProductVersion);
  row.Date("InstallationDate", &p->InstallationDate, false);
  row.Date("VdbDate", &p->VdbDate, false);
  row.Date("LastScanDate", &p->LastScanDate, true);
  row.Date("LastTuneUpDate", &p->LastTuneUpDate, true);
  row.Date("LastVulnerabilityScanDate", &p->LastVulnerabilityScanDate, true);
  READ_INT(row, p, ModuleStatus);
  row.Text("SettingFilename", p->SettingFilename);
  row.Text("LogFilename", p->LogFilename);
  READ_INT(row, p, PrevVirusCount);
  READ_INT(row, p, NewVirusCount);
  READ_INT(row, p, PostInstallAction);
  row.Raw("AV_Reserved", p->AV_Reserved);
}

void ReadOS(RowReader& row, CLIENTOSINFO* p) {
  READ_INT(row, p, OsPlatform);
  row.AnsiWide("OsVersion", WIDE_FIELD(p, OsVersion));
  row.Raw("VersionStruct", p->VersionStruct);
  row.Date("SystemDate", &p->SystemDate, false);
  READ_INT(row, p, Locale);
  READ_INT(row, p, Language);
  row.AnsiWide("MailClient", WIDE_FIELD(p, MailClient));
  row.Raw("MailClientVersion", p->MailClientVersion);
  row.AnsiWide("Browser", WIDE_FIELD(p, Browser));
  row.Raw("BrowserVersion", p->BrowserVersion);
  READ_INT(row, p, OsID);
  p->OsIDHigh = 0;
  row.Raw("OS_Reserved", p->OS_Reserved);
}

void ReadAVThrottle(RowReader& row, AVTHROTTLE_INFO* p) {
  row.Text("guid", p->guid);
  READ_INT(row, p, is_avinstalled);
  READ_INT(row, p, is_visited);
  READ_INT(row, p, av_download_req_time);
}

// The agent fields of the console lists; the names stay UTF-8.
void ReadAgentForUI(RowReader& row, CLIENTAGENTINFO_UTF* p, bool bWithIPv6) {
  row.Text("guid", p->guid);
  READ_INT(row, p, client_inst_netwk);
  row.Text("computer_name", p->computer_name, true);
  row.Text("domain_name", p->domain_name, true);
  READ_INT(row, p, ip_address);
  if (bWithIPv6) row.IPv6("ip_v6_address", p->ip_v6_address);
  READ_INT(row, p, client_type);
  READ_INT(row, p, client_status);
  READ_INT(row, p, ip_address_from_client);
  row.Text("macid1", p->macid1);
  row.Text("macid2", p->macid2);
  row.Text("macid3", p->macid3);
  READ_INT(row, p, roaming_client);
  READ_INT(row, p, ip_add_from_rp_client);
}

void ReadAVForUI(RowReader& row, CLIENTAVINFO* p) {
  READ_INT(row, p, InstallationStatus);
  row.Raw("ProductVersion", p->ProductVersion);
  row.Date("VdbDate", &p->VdbDate, false);
  row.Date("LastScanDate", &p->LastScanDate, true);
}

bool ReadForUI(CppMySqlTable& tbl, DWORD dwTableId, void* pRecord, bool bActionUI) {
  RowReader row(tbl);
  switch (dwTableId) {
    case TABLE_ID_CLIENTS:
      ReadAgentForUI(row, static_cast<CLIENTAGENTINFO_UTF*>(pRecord), bActionUI);
      break;
    case TABLE_ID_CLIENTAV:
      ReadAVForUI(row, static_cast<CLIENTAVINFO*>(pRecord));
      break;
    case TABLE_ID_CLIENTOS:
      READ_INT(row, static_cast<CLIENTOSINFO*>(pRecord), OsPlatform);
      break;
    case TABLE_ID_AVTHROTTLE:
      if (!bActionUI) ReadAVThrottle(row, static_cast<AVTHROTTLE_INFO*>(pRecord));
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

bool GetDataFromTable(CppMySqlTable& tbl, DWORD dwTableId, void* pRecord) {
  if (pRecord == nullptr) {
    DBLOG(DBLOG_ERROR, "NULL record for table id %lu.", dwTableId);
    return false;
  }
  RowReader row(tbl);
  switch (dwTableId) {
    case TABLE_ID_CLIENTS:
      ReadAgent(row, static_cast<CLIENTAGENTINFO*>(pRecord));
      break;
    case TABLE_ID_CLIENTAV:
      ReadAV(row, static_cast<CLIENTAVINFO*>(pRecord));
      break;
    case TABLE_ID_CLIENTOS:
      ReadOS(row, static_cast<CLIENTOSINFO*>(pRecord));
      break;
    case TABLE_ID_AVTHROTTLE:
      ReadAVThrottle(row, static_cast<AVTHROTTLE_INFO*>(pRecord));
      break;
    default:
      break;
  }
  return true;
}

bool GetDataFromTableForActionUI(CppMySqlTable& tbl, DWORD dwTableId, void* pRecord) {
  if (pRecord == nullptr) {
    DBLOG(DBLOG_ERROR, "NULL record for table id %lu.", dwTableId);
    return false;
  }
  return ReadForUI(tbl, dwTableId, pRecord, true);
}

bool GetDataFromTableForUI(CppMySqlTable& tbl, DWORD dwTableId, void* pRecord) {
  if (pRecord == nullptr) {
    DBLOG(DBLOG_ERROR, "NULL record for table id %lu.", dwTableId);
    return false;
  }
  return ReadForUI(tbl, dwTableId, pRecord, false);
}
