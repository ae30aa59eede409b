/*
 * Reads and writes a policy's intrusion detection section. Each table is described as a constant
 * column list and a set of statements, and these are handed to the polsett frame's row helpers
 * inside RunReader or RunWriter lambdas. The port-scan and DDoS detectors share one read path and
 * one write path. They are told apart only by a Detector value, which carries their ExclusionType,
 * their three main-row columns and their statements. Both detectors live in the same
 * IDSIPSSettings row and the same two exclusion tables, so each read filters by ExclusionType and
 * each write deletes by it. IdsIpsStoredTables reports which column lists each table holds.
 */
#include "polsett/sections/idsips_section.h"

#include <vector>

#include "grppol/grppol.h"
#include "polsett/frame/columns.h"
#include "polsett/frame/section_rows.h"
#include "polsett/frame/stored_tables.h"

using polsett::SectionCall;

namespace {

// Listed in the same order as the columns named in kMain's update and insert: after PolicyId in
// the insert, and before it in the update.
const FieldColumn kSwitchColumns[] = {
    POLSETT_FIELD(IDSIPS_SETTINGS, IDSIPSStatus),
    POLSETT_FIELD(IDSIPS_SETTINGS, DetectPortScanAttack),
    POLSETT_FIELD(IDSIPS_SETTINGS, DetectDDoSAttack),
    POLSETT_FIELD(IDSIPS_SETTINGS, BlockAttackerIP),
    POLSETT_FIELD(IDSIPS_SETTINGS, BlockDuration),
    POLSETT_FIELD(IDSIPS_SETTINGS, DisconnectSystem),
    POLSETT_FIELD(IDSIPS_SETTINGS, NotificationForAttack),
};

// The detector columns stay NULL until a detector is written.
constexpr polsett::MainTable kMain = {
    "IDSIPSSettings", "select * from IDSIPSSettings where PolicyId=%d;",
    "select PolicyId from IDSIPSSettings where PolicyId=%d;",
    "update IDSIPSSettings set IDSIPSStatus=%d,DetectPortScanAttack=%d,DetectDDoSAttack=%d,"
    "BlockAttackerIP=%d,BlockDuration=%d,DisconnectSystem=%d,NotificationForAttack=%d where "
    "PolicyId=%d;",
    "insert into IDSIPSSettings (PolicyId,IDSIPSStatus,DetectPortScanAttack,DetectDDoSAttack,"
    "BlockAttackerIP,BlockDuration,DisconnectSystem,NotificationForAttack ) values (%d, %d, %d, "
    "%d, %d, %d, %d, %d);"};

// Same order as kIpList's insert after PolicyId; the two addresses are the text values bound by
// %Q.
const FieldColumn kIpColumns[] = {
    POLSETT_FIELD(IDSIPS_EXCLUSION_IP, ExclusionType),
    POLSETT_FIELD(IDSIPS_EXCLUSION_IP, IPAddressType),
    POLSETT_FIELD(IDSIPS_EXCLUSION_IP, IPAddressStart).LogNull(),
    POLSETT_FIELD(IDSIPS_EXCLUSION_IP, IPAddressEnd).LogNull(),
};

const FieldColumn kPortColumns[] = {
    POLSETT_FIELD(IDSIPS_EXCLUSION_PORT, ExclusionType),
    POLSETT_FIELD(IDSIPS_EXCLUSION_PORT, ExclPortType),
    POLSETT_FIELD(IDSIPS_EXCLUSION_PORT, ExclPortStart),
    POLSETT_FIELD(IDSIPS_EXCLUSION_PORT, ExclPortEnd),
};

// Each exclusion table holds rows of both detectors. The select returns every row of the policy,
// and the type filter is applied in ReadOwnExclusions, not in SQL.
constexpr polsett::ListTable kIpList = {
    "IDSIPSExclusionIP", POLSETT_TABLE_ID_IDSIPS_EXCLUSION_IP, polsett::TableTest::HasTable,
    "select * from IDSIPSExclusionIP where PolicyId=%d;",
    "insert into IDSIPSExclusionIP (PolicyId,ExclusionType,IPAddressType,IPAddressStart,"
    "IPAddressEnd ) values (%d, %d, %d, %Q, %Q);"};

constexpr polsett::ListTable kPortList = {
    "IDSIPSExclusionPort", POLSETT_TABLE_ID_IDSIPS_EXCLUSION_PORT, polsett::TableTest::HasTable,
    "select * from IDSIPSExclusionPort where PolicyId=%d;",
    "insert into IDSIPSExclusionPort (PolicyId,ExclusionType,ExclPortType,ExclPortStart,"
    "ExclPortEnd ) values (%d, %d, %d, %d, %d);"};

// What tells the two detectors apart: their type in the exclusion tables,
// their three columns of the main row (in the update's order) and their
// statements.
struct Detector {
  // The ExclusionType this detector owns in both exclusion tables, and the second argument of its
  // two delete statements.
  BYTE byType;
  // Its three main-row columns, in the order of pszUpdate's first three placeholders; ReadMainRow
  // fills these same columns on a read.
  FieldTable columns;
  // Takes the three values, then the policy id.
  const char* pszUpdate;
  const char* pszDeleteIp;     // with the policy id and the type
  const char* pszDeletePort;   // likewise
  const char* pszAddressLine;  // the record's address at level 2, or null
};

const FieldColumn kPortScanColumns[] = {
    POLSETT_FIELD(IDSIPS_PORTSCAN_SETTINGS, PortScanLevel),
    POLSETT_FIELD(IDSIPS_PORTSCAN_SETTINGS, PortScanDuration),
    POLSETT_FIELD(IDSIPS_PORTSCAN_SETTINGS, PortScanAttackCount),
};

const FieldColumn kDDoSColumns[] = {
    POLSETT_FIELD(IDSIPS_DDOS_SETTINGS, DDoSLevel),
    POLSETT_FIELD(IDSIPS_DDOS_SETTINGS, DDoSDuration),
    POLSETT_FIELD(IDSIPS_DDOS_SETTINGS, DDoSAttackCount),
};

// Port scan is type 1 and logs the record's address before writing.
const Detector kPortScan = {
    1,
    kPortScanColumns,
    "update IDSIPSSettings set PortScanLevel=%d,PortScanDuration=%d,PortScanAttackCount=%d where "
    "PolicyId=%d;",
    "delete from IDSIPSExclusionIP where PolicyId =%d and ExclusionType =%d;",
    "delete from IDSIPSExclusionPort where PolicyId =%d and ExclusionType =%d;",
    "Address of pcPortScanSett => 0x%p"};

// DDoS is type 2 and logs no address line.
const Detector kDDoS = {
    2,
    kDDoSColumns,
    "update IDSIPSSettings set DDoSLevel=%d,DDoSDuration=%d,DDoSAttackCount=%d where PolicyId=%d;",
    "delete from IDSIPSExclusionIP where PolicyId =%d and ExclusionType =%d;",
    "delete from IDSIPSExclusionPort where PolicyId =%d and ExclusionType = %d;",
    nullptr};

// The policy's rows of an exclusion table whose ExclusionType is the
// detector's: both detectors run the same query.
template <typename E>
bool ReadOwnExclusions(SectionCall& call, const polsett::ListTable& list, const FieldTable& columns,
                       const char* pszMissing, const Detector& detector, WORD wPolicyId,
                       std::vector<E>& vtOwn) {
  // A missing table is not an error: the info line is logged, true is returned and vtOwn keeps
  // whatever it already held.
  if (!call.Db().hasTable(list.pszName)) {
    call.Log(DBLOG_INFO, "%s", pszMissing);
    return true;
  }
  // All of the policy's rows are read, and then only those of this type are appended. For example,
  // rows of types 1, 2, 1 give the port-scan detector two elements and DDoS one. vtOwn is appended
  // to, not cleared.
  std::vector<E> vtAll;
  if (!polsett::ReadListRows(call, list, wPolicyId, columns, vtAll)) return false;
  for (const E& element : vtAll)
    if (element.ExclusionType == detector.byType) vtOwn.push_back(element);
  return true;
}

template <typename R>
bool ReadDetector(SectionCall& call, const Detector& detector, WORD wPolicyId, R* pRecord) {
  // Fills the three detector columns from the main row, then the IP exclusions, then the port
  // exclusions. The && stops at the first failure and leaves the later vectors as they were.
  return polsett::ReadMainRow(call, kMain, wPolicyId, {{detector.columns, pRecord}}) &&
         ReadOwnExclusions(call, kIpList, kIpColumns, "No IDSIPS exclusion IP", detector, wPolicyId,
                           pRecord->vtExclusionIP) &&
         ReadOwnExclusions(call, kPortList, kPortColumns, "No IDSIPS exclusion port", detector,
                           wPolicyId, pRecord->vtExclusionPort);
}

// Removes the detector's own rows of an exclusion table, or makes the table.
bool ClearOwnExclusions(SectionCall& call, const polsett::ListTable& list, const char* pszDelete,
                        const Detector& detector, WORD wPolicyId) {
  // A newly created table has nothing to delete, so the delete runs only when the table already
  // exists. It removes only rows of this detector's type, so the other detector's exclusions for
  // the same policy survive.
  if (!call.Db().hasTable(list.pszName)) return polsett::CreateList(call, list);
  call.Run(pszDelete, {wPolicyId, detector.byType});
  return true;
}

template <typename R>
bool WriteDetector(SectionCall& call, const Detector& detector, WORD wPolicyId, const R* pRecord) {
  // Only the port-scan detector has an address line.
  if (detector.pszAddressLine != nullptr)
    call.Log(DBLOG_INFO, detector.pszAddressLine, static_cast<const void*>(pRecord));
  // The three numbers live in the main row, and the exclusion rows refer
  // to it: without it nothing of the detector could be kept.
  if (!polsett::HasMainRow(call, kMain, wPolicyId)) {
    call.Log(DBLOG_ERROR, "No IDSIPSSettings row for policy (%d).", static_cast<int>(wPolicyId));
    call.SetError(ERR_MIRELUND_NO_RECORD);
    return false;
  }
  // The values follow the record's columns in order, and the policy id is added for the update's
  // WHERE clause: level, duration, count, PolicyId.
  mirelund_sql::SqlValues values;
  if (!polsett::AppendValues(call, polsett::Fields(detector.columns, pRecord), values))
    return false;
  values.emplace_back(wPolicyId);
  call.Run(detector.pszUpdate, values);
  // InsertList takes a per-element step; none is needed here.
  const auto none = [](const auto&) {};
  // Old rows of this type are cleared before the record's elements are inserted, so a write
  // replaces them instead of adding duplicates. An empty vector leaves the detector with no
  // exclusions in that table.
  return ClearOwnExclusions(call, kIpList, detector.pszDeleteIp, detector, wPolicyId) &&
         ClearOwnExclusions(call, kPortList, detector.pszDeletePort, detector, wPolicyId) &&
         polsett::InsertList(call, kIpList, wPolicyId, kIpColumns, pRecord->vtExclusionIP, none) &&
         polsett::InsertList(call, kPortList, wPolicyId, kPortColumns, pRecord->vtExclusionPort,
                             none);
}

}  // namespace

BOOL GetIDSIPSSetting(IDSIPS_SETTINGS* pcIdsIpsSett, WORD wPolicyId, DWORD* pdwError) {
  return polsett::RunReader(DBLOG_HERE, polsett::kOneLine, pdwError, [&](SectionCall& call) {
    // Reads only the seven switch columns, so the detector columns of the same row and the
    // record's detector pointers are not touched.
    return polsett::ReadMainRow(call, kMain, wPolicyId, {{kSwitchColumns, pcIdsIpsSett}});
  });
}

BOOL GetIDSIPSPortScanSetting(IDSIPS_PORTSCAN_SETTINGS* pcPortScanSett, WORD wPolicyId,
                              DWORD* pdwError) {
  return polsett::RunReader(DBLOG_HERE, polsett::kOneLine, pdwError, [&](SectionCall& call) {
    return ReadDetector(call, kPortScan, wPolicyId, pcPortScanSett);
  });
}

BOOL GetIDSIPSDDoSSetting(IDSIPS_DDOS_SETTINGS* pcDDoSSett, WORD wPolicyId, DWORD* pdwError) {
  return polsett::RunReader(DBLOG_HERE, polsett::kOneLine, pdwError, [&](SectionCall& call) {
    return ReadDetector(call, kDDoS, wPolicyId, pcDDoSSett);
  });
}

BOOL SetIDSIPSSetting(CppSQLite3DB* pDB, const IDSIPS_SETTINGS* pcIdsIpsSett, WORD wPolicyId,
                      DWORD* pdwError) {
  return polsett::RunWriter(DBLOG_HERE, polsett::kOneLine, pDB, pdwError, [&](SectionCall& call) {
    // The switch writer logs the record's address, as the port-scan writer does.
    call.Log(DBLOG_INFO, "Address of pcIdsIpsSett => 0x%p", static_cast<const void*>(pcIdsIpsSett));
    return polsett::WriteMainRow(call, kMain, wPolicyId, {{kSwitchColumns, pcIdsIpsSett}});
  });
}

BOOL SetIDSIPSPortScanSetting(CppSQLite3DB* pDB, const IDSIPS_PORTSCAN_SETTINGS* pcPortScanSett,
                              WORD wPolicyId, DWORD* pdwError) {
  return polsett::RunWriter(DBLOG_HERE, polsett::kOneLine, pDB, pdwError, [&](SectionCall& call) {
    return WriteDetector(call, kPortScan, wPolicyId, pcPortScanSett);
  });
}

BOOL SetIDSIPSDDoSSetting(CppSQLite3DB* pDB, const IDSIPS_DDOS_SETTINGS* pcDDoSSett, WORD wPolicyId,
                          DWORD* pdwError) {
  return polsett::RunWriter(DBLOG_HERE, polsett::kOneLine, pDB, pdwError, [&](SectionCall& call) {
    return WriteDetector(call, kDDoS, wPolicyId, pcDDoSSett);
  });
}

// The main table stores three column lists (the switches and both detectors) because the detector
// writers update its row; each exclusion table stores one.
polsett::StoredTables polsett::IdsIpsStoredTables() {
  return {{kMain.pszName, {kSwitchColumns, kPortScanColumns, kDDoSColumns}},
          {kIpList.pszName, {kIpColumns}},
          {kPortList.pszName, {kPortColumns}}};
}
