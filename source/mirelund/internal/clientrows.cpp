#include "internal/clientrows.h"

#include <common/timeconv.h>

#include <cstring>

#include "shared/dblog.h"
#include "shared/fieldconv.h"

namespace {

// How a column's value goes into its field.
enum class Read : uint8_t {
  kText,          // text with its terminator, cut to the field
  kUtf8Text,      // the same, never cutting a UTF-8 character
  kUtf8Wide,      // if not NULL: UTF-8 text into a UTF-16 field
  kAnsiWide,      // text of the ANSI code page into a UTF-16 field, unchanged if it doesn't fit
  kRaw,           // if not NULL: the value's bytes
  kZeroedRaw,     // the field zeroed, then as kRaw
  kInteger,       // the stored integer cut to the field's width
  kDate,          // seconds since 1970 into the SYSTEMTIME leading a date field
  kDateMinutes,   // the same with the seconds taken as 0
  kIPv6,          // the full IPv6 text into eight words
};

// One field of a record part and the column it is read from; a part's
// reader is a table of them, in the order of the part's fields.
struct ColumnRead {
  const char* pszColumn;
  Read eRead;
  uint16_t wOffset;
  uint16_t wSize;
};

// Every field has the name of its column.
#define COLUMN(Record, member, how) \
  { #member, Read::how, offsetof(Record, member), sizeof(Record::member) }

const ColumnRead kAgent[] = {
    COLUMN(CLIENTAGENTINFO, guid, kText),
    COLUMN(CLIENTAGENTINFO, computer_name, kUtf8Wide),
    COLUMN(CLIENTAGENTINFO, domain_name, kUtf8Wide),
    COLUMN(CLIENTAGENTINFO, username, kZeroedRaw),
    COLUMN(CLIENTAGENTINFO, ip_address, kInteger),
    COLUMN(CLIENTAGENTINFO, ip_v6_address, kIPv6),
    COLUMN(CLIENTAGENTINFO, client_type, kInteger),
    COLUMN(CLIENTAGENTINFO, client_port, kInteger),
    COLUMN(CLIENTAGENTINFO, client_status, kInteger),
    COLUMN(CLIENTAGENTINFO, connection_time, kDate),
    COLUMN(CLIENTAGENTINFO, info_time, kDateMinutes),
    COLUMN(CLIENTAGENTINFO, exclusion, kInteger),
    COLUMN(CLIENTAGENTINFO, offline_task, kInteger),
    COLUMN(CLIENTAGENTINFO, GroupId, kInteger),
    COLUMN(CLIENTAGENTINFO, version, kRaw),
    COLUMN(CLIENTAGENTINFO, ip_address_from_client, kInteger),
    COLUMN(CLIENTAGENTINFO, macid1, kText),
    COLUMN(CLIENTAGENTINFO, macid2, kText),
    COLUMN(CLIENTAGENTINFO, macid3, kText),
    COLUMN(CLIENTAGENTINFO, boot_scan_mode, kInteger),
    COLUMN(CLIENTAGENTINFO, roaming_client, kInteger),
    COLUMN(CLIENTAGENTINFO, rp_state_id, kRaw),
    COLUMN(CLIENTAGENTINFO, is_roaming_state, kInteger),
    COLUMN(CLIENTAGENTINFO, rp_connection_time, kInteger),
    COLUMN(CLIENTAGENTINFO, ip_add_from_rp_client, kInteger),
    COLUMN(CLIENTAGENTINFO, policy_status, kInteger),
    COLUMN(CLIENTAGENTINFO, clnt_special_sp_version, kRaw),
    COLUMN(CLIENTAGENTINFO, clnt_disconnected_on, kInteger),
    COLUMN(CLIENTAGENTINFO, client_inst_netwk, kInteger),
};

const ColumnRead kAV[] = {
    COLUMN(CLIENTAVINFO, InstallationStatus, kInteger),
    COLUMN(CLIENTAVINFO, InstallerLog, kText),
    COLUMN(CLIENTAVINFO, ProductName, kAnsiWide),
    COLUMN(CLIENTAVINFO, ProductVersion, kRaw),
    COLUMN(CLIENTAVINFO, InstallationDate, kDateMinutes),
    COLUMN(CLIENTAVINFO, VdbDate, kDateMinutes),
    COLUMN(CLIENTAVINFO, LastScanDate, kDate),
    COLUMN(CLIENTAVINFO, LastTuneUpDate, kDate),
    COLUMN(CLIENTAVINFO, LastVulnerabilityScanDate, kDate),
    COLUMN(CLIENTAVINFO, ModuleStatus, kInteger),
    COLUMN(CLIENTAVINFO, SettingFilename, kText),
    COLUMN(CLIENTAVINFO, LogFilename, kText),
    COLUMN(CLIENTAVINFO, PrevVirusCount, kInteger),
    COLUMN(CLIENTAVINFO, NewVirusCount, kInteger),
    COLUMN(CLIENTAVINFO, PostInstallAction, kInteger),
    COLUMN(CLIENTAVINFO, AV_Reserved, kRaw),
};

// OsIDHigh has no column: the reader clears it.
const ColumnRead kOS[] = {
    COLUMN(CLIENTOSINFO, OsPlatform, kInteger),
    COLUMN(CLIENTOSINFO, OsVersion, kAnsiWide),
    COLUMN(CLIENTOSINFO, VersionStruct, kRaw),
    COLUMN(CLIENTOSINFO, SystemDate, kDateMinutes),
    COLUMN(CLIENTOSINFO, Locale, kInteger),
    COLUMN(CLIENTOSINFO, Language, kInteger),
    COLUMN(CLIENTOSINFO, MailClient, kAnsiWide),
    COLUMN(CLIENTOSINFO, MailClientVersion, kRaw),
    COLUMN(CLIENTOSINFO, Browser, kAnsiWide),
    COLUMN(CLIENTOSINFO, BrowserVersion, kRaw),
    COLUMN(CLIENTOSINFO, OsID, kInteger),
    COLUMN(CLIENTOSINFO, OS_Reserved, kRaw),
};

const ColumnRead kAVThrottle[] = {
    COLUMN(AVTHROTTLE_INFO, guid, kText),
    COLUMN(AVTHROTTLE_INFO, is_avinstalled, kInteger),
    COLUMN(AVTHROTTLE_INFO, is_visited, kInteger),
    COLUMN(AVTHROTTLE_INFO, av_download_req_time, kInteger),
};

const ColumnRead kUpdateError[] = {
    COLUMN(AV_UPDATE_ERROR_INFO, avupderror, kInteger),
    COLUMN(AV_UPDATE_ERROR_INFO, winerror, kInteger),
    COLUMN(AV_UPDATE_ERROR_INFO, fileinfo, kUtf8Wide),
};

// The agent fields of the console lists; the names stay UTF-8. The action
// list also has the IPv6 address.
#define AGENT_FOR_UI_BEFORE_IPV6                                  \
  COLUMN(CLIENTAGENTINFO_UTF, guid, kText),                       \
      COLUMN(CLIENTAGENTINFO_UTF, client_inst_netwk, kInteger),   \
      COLUMN(CLIENTAGENTINFO_UTF, computer_name, kUtf8Text),      \
      COLUMN(CLIENTAGENTINFO_UTF, domain_name, kUtf8Text),        \
      COLUMN(CLIENTAGENTINFO_UTF, ip_address, kInteger)
#define AGENT_FOR_UI_AFTER_IPV6                                       \
  COLUMN(CLIENTAGENTINFO_UTF, client_type, kInteger),                 \
      COLUMN(CLIENTAGENTINFO_UTF, client_status, kInteger),           \
      COLUMN(CLIENTAGENTINFO_UTF, ip_address_from_client, kInteger),  \
      COLUMN(CLIENTAGENTINFO_UTF, macid1, kText),                     \
      COLUMN(CLIENTAGENTINFO_UTF, macid2, kText),                     \
      COLUMN(CLIENTAGENTINFO_UTF, macid3, kText),                     \
      COLUMN(CLIENTAGENTINFO_UTF, roaming_client, kInteger),          \
      COLUMN(CLIENTAGENTINFO_UTF, ip_add_from_rp_client, kInteger)

const ColumnRead kAgentForActionUI[] = {
    AGENT_FOR_UI_BEFORE_IPV6,
    COLUMN(CLIENTAGENTINFO_UTF, ip_v6_address, kIPv6),
    AGENT_FOR_UI_AFTER_IPV6,
};
const ColumnRead kAgentForUI[] = {AGENT_FOR_UI_BEFORE_IPV6, AGENT_FOR_UI_AFTER_IPV6};

const ColumnRead kAVForUI[] = {
    COLUMN(CLIENTAVINFO, InstallationStatus, kInteger),
    COLUMN(CLIENTAVINFO, ProductVersion, kRaw),
    COLUMN(CLIENTAVINFO, VdbDate, kDateMinutes),
    COLUMN(CLIENTAVINFO, LastScanDate, kDate),
};

const ColumnRead kOSForUI[] = {COLUMN(CLIENTOSINFO, OsPlatform, kInteger)};

// A time of 0 or less (or one past the calendar) leaves the field as the
// caller set it; the milliseconds and the two bytes after the time are
// never written.
void StoreDate(const char* pszText, void* pField, bool bWithSeconds) {
  SYSTEMTIME st;
  std::memcpy(&st, pField, sizeof(st));
  const int64_t llTime = ParseInt64Text(pszText);
  const bool bDone = bWithSeconds ? ConvertTime64ToSystemTime(llTime, &st)
                                  : ConvertTime64ToSystemTimeWithoutSeconds(llTime, &st);
  if (bDone) std::memcpy(pField, &st, sizeof(st));
}

void StoreIPv6(const char* pszText, void* pField) {
  WORD wWords[8];
  std::memcpy(wWords, pField, sizeof(wWords));
  if (ConvertIPv6StringToWords(pszText, wWords)) std::memcpy(pField, wWords, sizeof(wWords));
}

// One field from the column nCol of the current row's values. Without such
// a column (-1) the read by name reports it as MySQL++ did; without values
// (a result with no rows) the read by index reports that.
void ReadField(CppMySqlTable& tbl, MYSQL_ROW row, const ColumnRead& field, int nCol,
               BYTE* pRecord) {
  const char* pszValue = nCol < 0 ? tbl.fieldText(field.pszColumn)
                                  : row != nullptr ? row[nCol] : tbl.fieldText(nCol);
  void* pField = pRecord + field.wOffset;
  const char* pszColumn = field.pszColumn;
  switch (field.eRead) {
    case Read::kText:
    case Read::kUtf8Text:
      CopyTextToField(pszColumn, pszValue, static_cast<char*>(pField), field.wSize,
                      field.eRead == Read::kUtf8Text);
      break;
    case Read::kUtf8Wide:
      if (pszValue != nullptr)
        CopyUtf8ToWideField(pszColumn, pszValue, pField, field.wSize / sizeof(WCHAR));
      break;
    case Read::kAnsiWide:
      CopyAnsiToWideField(pszColumn, pszValue, pField, field.wSize / sizeof(WCHAR));
      break;
    case Read::kZeroedRaw:
      std::memset(pField, 0, field.wSize);
      [[fallthrough]];
    case Read::kRaw:
      if (pszValue != nullptr)
        CopyBytesToField(pszColumn, pszValue, static_cast<size_t>(tbl.fieldLength(nCol)), pField,
                         field.wSize);
      break;
    case Read::kInteger:
      StoreIntegerField(pField, field.wSize, ParseInt64Text(pszValue));
      break;
    case Read::kDate:
    case Read::kDateMinutes:
      StoreDate(pszValue, pField, field.eRead == Read::kDate);
      break;
    case Read::kIPv6:
      StoreIPv6(pszValue, pField);
      break;
  }
}

// Fills a record part from the current row. The columns of the part's
// table are looked up once per result, then read by index.
template <size_t N>
void ReadPart(CppMySqlTable& tbl, const ColumnRead (&fields)[N], void* pRecord) {
  const int* pnColumns = tbl.columnsOf(fields);
  MYSQL_ROW row = tbl.numRows() > 0 ? tbl.currentValues() : nullptr;
  for (size_t i = 0; i < N; ++i)
    ReadField(tbl, row, fields[i], pnColumns[i], static_cast<BYTE*>(pRecord));
}

bool RefuseNullRecord(DWORD dwTableId, const void* pRecord) {
  if (pRecord != nullptr) return false;
  DBLOG(DBLOG_ERROR, "NULL record for table id %lu.", dwTableId);
  return true;
}

bool ReadForUI(CppMySqlTable& tbl, DWORD dwTableId, void* pRecord, bool bActionUI) {
  switch (dwTableId) {
    case TABLE_ID_CLIENTS:
      if (bActionUI) {
        ReadPart(tbl, kAgentForActionUI, pRecord);
      } else {
        ReadPart(tbl, kAgentForUI, pRecord);
      }
      break;
    case TABLE_ID_CLIENTAV:
      ReadPart(tbl, kAVForUI, pRecord);
      break;
    case TABLE_ID_CLIENTOS:
      ReadPart(tbl, kOSForUI, pRecord);
      break;
    case TABLE_ID_AVTHROTTLE:
      if (!bActionUI) ReadPart(tbl, kAVThrottle, pRecord);
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

bool GetDataFromTable(CppMySqlTable& tbl, DWORD dwTableId, void* pRecord) {
  if (RefuseNullRecord(dwTableId, pRecord)) return false;
  switch (dwTableId) {
    case TABLE_ID_CLIENTS:
      ReadPart(tbl, kAgent, pRecord);
      break;
    case TABLE_ID_CLIENTAV:
      ReadPart(tbl, kAV, pRecord);
      break;
    case TABLE_ID_CLIENTOS:
      ReadPart(tbl, kOS, pRecord);
      static_cast<CLIENTOSINFO*>(pRecord)->OsIDHigh = 0;
      break;
    case TABLE_ID_AVTHROTTLE:
      ReadPart(tbl, kAVThrottle, pRecord);
      break;
    default:
      break;
  }
  return true;
}

bool GetDataFromTableForActionUI(CppMySqlTable& tbl, DWORD dwTableId, void* pRecord) {
  if (RefuseNullRecord(dwTableId, pRecord)) return false;
  return ReadForUI(tbl, dwTableId, pRecord, true);
}

bool GetDataFromTableForUI(CppMySqlTable& tbl, DWORD dwTableId, void* pRecord) {
  if (RefuseNullRecord(dwTableId, pRecord)) return false;
  return ReadForUI(tbl, dwTableId, pRecord, false);
}

void ReadUpdateErrorInfo(CppMySqlTable& tbl, AV_UPDATE_ERROR_INFO* pInfo) {
  ReadPart(tbl, kUpdateError, pInfo);
}
