/*
 * Lists the columns of each of the three client parts in the twin tables' order, as FieldColumn
 * entries that tie a column name to a member's offset, size and conversion kind in the packed
 * record. Entries made by RULE also carry a writer rule for a real member, while COMPUTED entries
 * have a name and a rule but no member. static_asserts pin each count to the writers' statements.
 * The arrays are exposed as FieldTable objects, the agent one twice: whole for the readers and
 * from its second entry for the writers.
 */
#include "internal/clientcolumns.h"

#include <cstddef>

#include "internal/records.h"

namespace {

// The column name is the member's spelling, so the member must be named like the table's column.
#define RULE(Record, member, kind, rule)                                              \
  FieldColumn {                                                                       \
    #member, FieldKind::kind, offsetof(Record, member), sizeof(Record::member), nullptr, \
        rule                                                                          \
  }
// Offset and size 0 with kind Derived: the column maps to no record member, only to its rule.
#define COMPUTED(name, rule) \
  FieldColumn { name, FieldKind::Derived, 0, 0, nullptr, rule }

// guid comes first, and kClientAgentColumns drops it with From(1).
const FieldColumn kAgent[] = {
    FIELD_OF(CLIENTAGENTINFO, guid, Text),
    FIELD_OF(CLIENTAGENTINFO, client_inst_netwk, Integer),
    FIELD_OF(CLIENTAGENTINFO, computer_name, Utf8Wide),
    FIELD_OF(CLIENTAGENTINFO, domain_name, Utf8Wide),
    FIELD_OF(CLIENTAGENTINFO, username, ZeroedBytes),
    FIELD_OF(CLIENTAGENTINFO, ip_address, Integer),
    FIELD_OF(CLIENTAGENTINFO, ip_v6_address, IPv6),
    FIELD_OF(CLIENTAGENTINFO, client_type, Integer),
    FIELD_OF(CLIENTAGENTINFO, client_port, Integer),
    FIELD_OF(CLIENTAGENTINFO, client_status, Integer),
    FIELD_OF(CLIENTAGENTINFO, connection_time, DateSeconds),
    FIELD_OF(CLIENTAGENTINFO, info_time, DateMinutes),
    FIELD_OF(CLIENTAGENTINFO, exclusion, Integer),
    FIELD_OF(CLIENTAGENTINFO, offline_task, Integer64),
    FIELD_OF(CLIENTAGENTINFO, GroupId, Integer),
    FIELD_OF(CLIENTAGENTINFO, ip_address_from_client, Integer),
    FIELD_OF(CLIENTAGENTINFO, version, Bytes),
    FIELD_OF(CLIENTAGENTINFO, macid1, Text),
    FIELD_OF(CLIENTAGENTINFO, macid2, Text),
    FIELD_OF(CLIENTAGENTINFO, macid3, Text),
    FIELD_OF(CLIENTAGENTINFO, boot_scan_mode, Integer),
    FIELD_OF(CLIENTAGENTINFO, roaming_client, Integer),
    FIELD_OF(CLIENTAGENTINFO, rp_state_id, Bytes),
    FIELD_OF(CLIENTAGENTINFO, is_roaming_state, Integer),
    FIELD_OF(CLIENTAGENTINFO, rp_connection_time, Integer64),
    FIELD_OF(CLIENTAGENTINFO, ip_add_from_rp_client, Integer),
    FIELD_OF(CLIENTAGENTINFO, policy_status, Integer),
    FIELD_OF(CLIENTAGENTINFO, clnt_special_sp_version, Bytes),
    FIELD_OF(CLIENTAGENTINFO, clnt_disconnected_on, Integer),
    COMPUTED("str_ip_address", kRuleAddressText),
};

// No guid entry: the writers bind it themselves, so this table has one column fewer than the
// statements name.
const FieldColumn kAv[] = {
    FIELD_OF(CLIENTAVINFO, InstallationStatus, Integer),
    FIELD_OF(CLIENTAVINFO, InstallerLog, Text),
    FIELD_OF(CLIENTAVINFO, ProductName, AnsiWide),
    FIELD_OF(CLIENTAVINFO, ProductVersion, Bytes),
    FIELD_OF(CLIENTAVINFO, InstallationDate, DateMinutes),
    FIELD_OF(CLIENTAVINFO, VdbDate, DateMinutes),
    FIELD_OF(CLIENTAVINFO, LastScanDate, DateSeconds),
    FIELD_OF(CLIENTAVINFO, LastTuneUpDate, DateSeconds),
    FIELD_OF(CLIENTAVINFO, ModuleStatus, Integer),
    FIELD_OF(CLIENTAVINFO, SettingFilename, Text),
    FIELD_OF(CLIENTAVINFO, LogFilename, Text),
    FIELD_OF(CLIENTAVINFO, PrevVirusCount, Integer),
    FIELD_OF(CLIENTAVINFO, NewVirusCount, Integer),
    FIELD_OF(CLIENTAVINFO, AV_Reserved, Bytes),
    FIELD_OF(CLIENTAVINFO, LastVulnerabilityScanDate, DateSeconds),
    FIELD_OF(CLIENTAVINFO, PostInstallAction, Integer),
};

// OsID is read as stored and written by the OS id rule; OsIDHigh has no
// column (the readers clear it).
const FieldColumn kOs[] = {
    FIELD_OF(CLIENTOSINFO, OsPlatform, Integer),
    FIELD_OF(CLIENTOSINFO, OsVersion, AnsiWide),
    FIELD_OF(CLIENTOSINFO, VersionStruct, Bytes),
    FIELD_OF(CLIENTOSINFO, SystemDate, DateMinutes),
    FIELD_OF(CLIENTOSINFO, Locale, Integer),
    FIELD_OF(CLIENTOSINFO, Language, Integer),
    FIELD_OF(CLIENTOSINFO, MailClient, AnsiWide),
    FIELD_OF(CLIENTOSINFO, MailClientVersion, Bytes),
    FIELD_OF(CLIENTOSINFO, Browser, AnsiWide),
    FIELD_OF(CLIENTOSINFO, BrowserVersion, Bytes),
    FIELD_OF(CLIENTOSINFO, OS_Reserved, Bytes),
    RULE(CLIENTOSINFO, OsID, Integer, kRuleStoredOsId),
    COMPUTED("is_server_os", kRuleServerOs),
};

#undef RULE
#undef COMPUTED

// The statements name 30, 17 and 14 columns with guid.
static_assert(sizeof(kAgent) / sizeof(kAgent[0]) == 30, "client_master columns");
// An entry added or removed without changing the statements stops the build here, instead of
// binding values to the wrong columns.
static_assert(sizeof(kAv) / sizeof(kAv[0]) == 16, "clientav columns");
// The count includes OsID's rule entry and the computed is_server_os.
static_assert(sizeof(kOs) / sizeof(kOs[0]) == 13, "clientos columns");

}  // namespace

// Readers of the agent part use this one, guid included.
const FieldTable kClientAgentFields = FieldTable(kAgent);
// Skips the guid entry at index 0, leaving 29 columns.
const FieldTable kClientAgentColumns = FieldTable(kAgent).From(1);
const FieldTable kClientAvColumns = FieldTable(kAv);
const FieldTable kClientOsColumns = FieldTable(kOs);
