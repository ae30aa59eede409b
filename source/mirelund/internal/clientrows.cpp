/*
 * Chooses a column table for each table id and hands it, with the caller's record, to
 * ReadMySqlRow. The full reads use the shared client tables plus a local throttle table. The
 * console reads use reduced local tables that fill only some members. Every entry point refuses a
 * null record before choosing, and an unknown id reads nothing.
 */
#include "internal/clientrows.h"

#include <cstddef>

#include "internal/clientcolumns.h"
#include "shared/dblog.h"
#include "shared/fieldrows_mysql.h"

namespace {

// Shared by the full read and the plain console read.
const FieldColumn kAVThrottle[] = {
    FIELD_OF(AVTHROTTLE_INFO, guid, Text),
    FIELD_OF(AVTHROTTLE_INFO, is_avinstalled, Integer),
    FIELD_OF(AVTHROTTLE_INFO, is_visited, Integer),
    FIELD_OF(AVTHROTTLE_INFO, av_download_req_time, Integer),
};

const FieldColumn kUpdateError[] = {
    FIELD_OF(AV_UPDATE_ERROR_INFO, avupderror, Integer),
    FIELD_OF(AV_UPDATE_ERROR_INFO, winerror, Integer),
    FIELD_OF(AV_UPDATE_ERROR_INFO, fileinfo, Utf8Wide),
};

// The agent fields of the console lists; the names stay UTF-8. The action
// list also has the IPv6 address.
#define AGENT_FOR_UI_BEFORE_IPV6                                      \
  FIELD_OF(CLIENTAGENTINFO_UTF, guid, Text),                          \
      FIELD_OF(CLIENTAGENTINFO_UTF, client_inst_netwk, Integer),      \
      FIELD_OF(CLIENTAGENTINFO_UTF, computer_name, Utf8Text),         \
      FIELD_OF(CLIENTAGENTINFO_UTF, domain_name, Utf8Text),           \
      FIELD_OF(CLIENTAGENTINFO_UTF, ip_address, Integer)
// The two halves let the action list put ip_v6_address between ip_address and client_type without
// repeating the other fields.
#define AGENT_FOR_UI_AFTER_IPV6                                           \
  FIELD_OF(CLIENTAGENTINFO_UTF, client_type, Integer),                    \
      FIELD_OF(CLIENTAGENTINFO_UTF, client_status, Integer),              \
      FIELD_OF(CLIENTAGENTINFO_UTF, ip_address_from_client, Integer),     \
      FIELD_OF(CLIENTAGENTINFO_UTF, macid1, Text),                        \
      FIELD_OF(CLIENTAGENTINFO_UTF, macid2, Text),                        \
      FIELD_OF(CLIENTAGENTINFO_UTF, macid3, Text),                        \
      FIELD_OF(CLIENTAGENTINFO_UTF, roaming_client, Integer),             \
      FIELD_OF(CLIENTAGENTINFO_UTF, ip_add_from_rp_client, Integer)

const FieldColumn kAgentForActionUI[] = {
    AGENT_FOR_UI_BEFORE_IPV6,
    FIELD_OF(CLIENTAGENTINFO_UTF, ip_v6_address, IPv6),
    AGENT_FOR_UI_AFTER_IPV6,
};
const FieldColumn kAgentForUI[] = {AGENT_FOR_UI_BEFORE_IPV6, AGENT_FOR_UI_AFTER_IPV6};

// Fills four members of a full CLIENTAVINFO.
const FieldColumn kAVForUI[] = {
    FIELD_OF(CLIENTAVINFO, InstallationStatus, Integer),
    FIELD_OF(CLIENTAVINFO, ProductVersion, Bytes),
    FIELD_OF(CLIENTAVINFO, VdbDate, DateMinutes),
    FIELD_OF(CLIENTAVINFO, LastScanDate, DateSeconds),
};

const FieldColumn kOSForUI[] = {FIELD_OF(CLIENTOSINFO, OsPlatform, Integer)};

// Returns true when it refuses, so callers write if (RefuseNullRecord(...)) return false; the log
// names the table id.
bool RefuseNullRecord(DWORD dwTableId, const void* pRecord) {
  if (pRecord != nullptr) return false;
  DBLOG(DBLOG_ERROR, "NULL record for table id %lu.", dwTableId);
  return true;
}

// Always true, because the null check is the callers' job. bActionUI picks the agent table with
// the IPv6 address and skips the throttle read.
bool ReadForUI(CppMySqlTable& tbl, DWORD dwTableId, void* pRecord, bool bActionUI) {
  switch (dwTableId) {
    case TABLE_ID_CLIENTS:
      if (bActionUI) {
        ReadMySqlRow(tbl, kAgentForActionUI, pRecord);
      } else {
        ReadMySqlRow(tbl, kAgentForUI, pRecord);
      }
      break;
    case TABLE_ID_CLIENTAV:
      ReadMySqlRow(tbl, kAVForUI, pRecord);
      break;
    case TABLE_ID_CLIENTOS:
      ReadMySqlRow(tbl, kOSForUI, pRecord);
      break;
    case TABLE_ID_AVTHROTTLE:
      if (!bActionUI) ReadMySqlRow(tbl, kAVThrottle, pRecord);
      break;
    default:
      break;
  }
  return true;
}

}  // namespace

// The full records: all agent columns with guid, all AV and OS columns, and the throttle columns.
bool GetDataFromTable(CppMySqlTable& tbl, DWORD dwTableId, void* pRecord) {
  if (RefuseNullRecord(dwTableId, pRecord)) return false;
  switch (dwTableId) {
    case TABLE_ID_CLIENTS:
      ReadMySqlRow(tbl, kClientAgentFields, pRecord);
      break;
    case TABLE_ID_CLIENTAV:
      ReadMySqlRow(tbl, kClientAvColumns, pRecord);
      break;
    case TABLE_ID_CLIENTOS:
      ReadMySqlRow(tbl, kClientOsColumns, pRecord);
      // OsIDHigh has no column, so it is cleared here instead of being left with whatever the
      // record held.
      static_cast<CLIENTOSINFO*>(pRecord)->OsIDHigh = 0;
      break;
    case TABLE_ID_AVTHROTTLE:
      ReadMySqlRow(tbl, kAVThrottle, pRecord);
      break;
    default:
      break;
  }
  return true;
}

// Passes bActionUI true, so the agent read includes ip_v6_address and TABLE_ID_AVTHROTTLE fills
// nothing.
bool GetDataFromTableForActionUI(CppMySqlTable& tbl, DWORD dwTableId, void* pRecord) {
  if (RefuseNullRecord(dwTableId, pRecord)) return false;
  return ReadForUI(tbl, dwTableId, pRecord, true);
}

bool GetDataFromTableForUI(CppMySqlTable& tbl, DWORD dwTableId, void* pRecord) {
  if (RefuseNullRecord(dwTableId, pRecord)) return false;
  return ReadForUI(tbl, dwTableId, pRecord, false);
}

// Reads the three kUpdateError columns from the current row.
void ReadUpdateErrorInfo(CppMySqlTable& tbl, AV_UPDATE_ERROR_INFO* pInfo) {
  ReadMySqlRow(tbl, kUpdateError, pInfo);
}
