/*
 * Defines the column table of each client record part: the agent, AV and OS parts. Each entry
 * gives a column name, how its field becomes a parameter, and where the field lies in the part
 * struct. The same table yields the statement's column list through ColumnList and the order in
 * which CPartBinds binds the values. The table order is therefore the statement order.
 */
#include "clientdb/columns.h"

#include "internal/clientrec.h"

namespace clientdb {

namespace {

// Stringizing the member makes the column name equal the struct member name, while offsetof and
// sizeof give the field's place; renaming a member therefore renames its column.
#define COLUMN(part, member, form) \
  COLUMN_SPEC { #member, ValueForm::form, offsetof(part, member), sizeof(part::member) }
// Computed columns have no field of their own: offset and size are 0, and the value comes from a
// rule over the whole part.
#define COMPUTED(name, form) \
  COLUMN_SPEC { name, ValueForm::form, 0, 0 }

// The order of entries is both the order of columns in the statements and the order of bound
// parameters. Moving, adding or removing an entry changes both together, and the count checked at
// the end of the file must follow.
const COLUMN_SPEC kAgent[] = {
    COLUMN(CLIENTAGENTINFO, client_inst_netwk, kUnsigned),
    COLUMN(CLIENTAGENTINFO, computer_name, kUtf8),
    COLUMN(CLIENTAGENTINFO, domain_name, kUtf8),
    COLUMN(CLIENTAGENTINFO, username, kBlob),
    COLUMN(CLIENTAGENTINFO, ip_address, kUnsigned),
    COLUMN(CLIENTAGENTINFO, ip_v6_address, kIPv6),
    COLUMN(CLIENTAGENTINFO, client_type, kUnsigned),
    COLUMN(CLIENTAGENTINFO, client_port, kUnsigned),
    COLUMN(CLIENTAGENTINFO, client_status, kUnsigned),
    COLUMN(CLIENTAGENTINFO, connection_time, kDateSeconds),
    COLUMN(CLIENTAGENTINFO, info_time, kDateMinutes),
    COLUMN(CLIENTAGENTINFO, exclusion, kUnsigned),
    COLUMN(CLIENTAGENTINFO, offline_task, kInt64),
    COLUMN(CLIENTAGENTINFO, GroupId, kUnsigned),
    COLUMN(CLIENTAGENTINFO, ip_address_from_client, kUnsigned),
    COLUMN(CLIENTAGENTINFO, version, kBlob),
    COLUMN(CLIENTAGENTINFO, macid1, kText),
    COLUMN(CLIENTAGENTINFO, macid2, kText),
    COLUMN(CLIENTAGENTINFO, macid3, kText),
    COLUMN(CLIENTAGENTINFO, boot_scan_mode, kUnsigned),
    COLUMN(CLIENTAGENTINFO, roaming_client, kUnsigned),
    COLUMN(CLIENTAGENTINFO, rp_state_id, kBlob),
    COLUMN(CLIENTAGENTINFO, is_roaming_state, kUnsigned),
    COLUMN(CLIENTAGENTINFO, rp_connection_time, kInt64),
    COLUMN(CLIENTAGENTINFO, ip_add_from_rp_client, kUnsigned),
    COLUMN(CLIENTAGENTINFO, policy_status, kUnsigned),
    COLUMN(CLIENTAGENTINFO, clnt_special_sp_version, kBlob),
    COLUMN(CLIENTAGENTINFO, clnt_disconnected_on, kUnsigned),
    COMPUTED("str_ip_address", kAddressText),
};

// InstallerLog, SettingFilename and LogFilename are char fields taken up to their terminator,
// while ProductName is a wide field converted by the ANSI rule.
const COLUMN_SPEC kAv[] = {
    COLUMN(CLIENTAVINFO, InstallationStatus, kUnsigned),
    COLUMN(CLIENTAVINFO, InstallerLog, kText),
    COLUMN(CLIENTAVINFO, ProductName, kAnsi),
    COLUMN(CLIENTAVINFO, ProductVersion, kBlob),
    COLUMN(CLIENTAVINFO, InstallationDate, kDateMinutes),
    COLUMN(CLIENTAVINFO, VdbDate, kDateMinutes),
    COLUMN(CLIENTAVINFO, LastScanDate, kDateSeconds),
    COLUMN(CLIENTAVINFO, LastTuneUpDate, kDateSeconds),
    COLUMN(CLIENTAVINFO, ModuleStatus, kUnsigned),
    COLUMN(CLIENTAVINFO, SettingFilename, kText),
    COLUMN(CLIENTAVINFO, LogFilename, kText),
    COLUMN(CLIENTAVINFO, PrevVirusCount, kUnsigned),
    COLUMN(CLIENTAVINFO, NewVirusCount, kUnsigned),
    COLUMN(CLIENTAVINFO, AV_Reserved, kBlob),
    COLUMN(CLIENTAVINFO, LastVulnerabilityScanDate, kDateSeconds),
    COLUMN(CLIENTAVINFO, PostInstallAction, kUnsigned),
};

// The two computed entries come last, after every stored field, and both read the whole
// CLIENTOSINFO.
const COLUMN_SPEC kOs[] = {
    COLUMN(CLIENTOSINFO, OsPlatform, kUnsigned), COLUMN(CLIENTOSINFO, OsVersion, kAnsi),
    COLUMN(CLIENTOSINFO, VersionStruct, kBlob),  COLUMN(CLIENTOSINFO, SystemDate, kDateMinutes),
    COLUMN(CLIENTOSINFO, Locale, kUnsigned),     COLUMN(CLIENTOSINFO, Language, kUnsigned),
    COLUMN(CLIENTOSINFO, MailClient, kAnsi),     COLUMN(CLIENTOSINFO, MailClientVersion, kBlob),
    COLUMN(CLIENTOSINFO, Browser, kAnsi),        COLUMN(CLIENTOSINFO, BrowserVersion, kBlob),
    COLUMN(CLIENTOSINFO, OS_Reserved, kBlob),    COMPUTED("OsID", kStoredOsId),
    COMPUTED("is_server_os", kServerOs),
};

#undef COLUMN
#undef COMPUTED

// The count is taken from the array's own length, so a table cannot be paired with a wrong count.
template <size_t N>
constexpr PART_COLUMNS Columns(const COLUMN_SPEC (&columns)[N]) {
  return PART_COLUMNS{columns, N};
}

}  // namespace

const PART_COLUMNS kAgentColumns = Columns(kAgent);
const PART_COLUMNS kAvColumns = Columns(kAv);
const PART_COLUMNS kOsColumns = Columns(kOs);

// Starts with guid, which no table holds, then appends each name after a comma. For kAv the result
// begins "guid, InstallationStatus, InstallerLog, ProductName" and ends with "PostInstallAction".
std::string ColumnList(const PART_COLUMNS& columns) {
  std::string strList = "guid";
  for (size_t i = 0; i < columns.nCount; ++i)
    strList += std::string(", ") + columns.pColumns[i].pszName;
  return strList;
}

// The statements name 30, 17 and 14 columns with guid.
static_assert(sizeof(kAgent) / sizeof(kAgent[0]) == 29, "client_master columns");
// Adding or removing an entry fails the build here until the count, and with it the statement
// texts, are brought into line.
static_assert(sizeof(kAv) / sizeof(kAv[0]) == 16, "clientav columns");
static_assert(sizeof(kOs) / sizeof(kOs[0]) == 13, "clientos columns");

}  // namespace clientdb
