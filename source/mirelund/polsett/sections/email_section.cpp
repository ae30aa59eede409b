/*
 * Reads and writes one policy's mail-protection section: one EmailSettings row plus three list
 * tables holding the addresses, the attachment extensions and the trusted clients. Both directions
 * run inside polsett's RunReader or RunWriter with kEmailCatch. Both describe the main row as
 * three column groups (flags, attachment part, SSL switch and ports), whose order must follow the
 * placeholders of kEmailMain's statements. The white and black lists share one table and are told
 * apart by Type: they are merged into ADDRESS_ROW rows on writing and split back on reading.
 * Trusted clients are written here row by row instead of through WriteList, after the policy's old
 * rows are deleted or the table is created.
 */
#include "polsett/sections/email_section.h"

#include <string>
#include <vector>

#include "grppol/grppol.h"
#include "shared/textconv.h"
#include "polsett/frame/columns.h"
#include "polsett/frame/section_rows.h"
#include "polsett/frame/stored_tables.h"

namespace {

// Reader and writer log the statement of a failed query at level 8 and
// both report 9.
constexpr polsett::CatchStyle kEmailCatch =
    polsett::TwoLine(DBLOG_DEBUG, polsett::kReaderQueryFailed);

// An address is read back into 256 UTF-16 units with their terminator.
constexpr size_t kAddressChars = 255;

// One row of EmailWhiteBlackList: Type 1 white, any other black.
struct ADDRESS_ROW {
  std::u16string EmailId;
  BYTE Type = 0;
};
// The reader tests only for kWhiteType, so a stored Type of 3 reads as black. The writer then
// stores every black entry as kBlackType, which turns that 3 into 2.
constexpr BYTE kWhiteType = 1;
constexpr BYTE kBlackType = 2;

// The main row holds the record's flags, then the attachment part's, then
// the SSL switch and the ports.
const FieldColumn kFlagColumns[] = {
    POLSETT_FIELD(EMAIL_SETTINGS, EmailProtection),
    POLSETT_FIELD(EMAIL_SETTINGS, TrustedMailClients),
    POLSETT_FIELD(EMAIL_SETTINGS, SpamProtection),
    POLSETT_FIELD(EMAIL_SETTINGS, SpamProtLevel),
    POLSETT_FIELD(EMAIL_SETTINGS, WhiteList),
    POLSETT_FIELD(EMAIL_SETTINGS, BlackList),
};
// This group is bound to &pEmailSett->AttachmentSettings, not to the record, so its offsets are
// taken within the nested struct.
const FieldColumn kAttachmentColumns[] = {
    POLSETT_FIELD(EMAIL_ATTACHMENT_SETTINGS, BlockAttachmentMultipleExt),
    POLSETT_FIELD(EMAIL_ATTACHMENT_SETTINGS, BlockVulnerableEmails),
    POLSETT_FIELD(EMAIL_ATTACHMENT_SETTINGS, AttachmentControl),
    POLSETT_FIELD(EMAIL_ATTACHMENT_SETTINGS, BlockAttachmentType),
};
// SSLScanning sits with the ports because it follows BlockAttachmentType in both the update and
// the insert statement.
const FieldColumn kPortColumns[] = {
    POLSETT_FIELD(EMAIL_SETTINGS, SSLScanning),     POLSETT_FIELD(EMAIL_SETTINGS, POP3Port),
    POLSETT_FIELD(EMAIL_SETTINGS, IMAPPort),        POLSETT_FIELD(EMAIL_SETTINGS, POP3PortOverSSL),
    POLSETT_FIELD(EMAIL_SETTINGS, IMAPPortOverSSL), POLSETT_FIELD(EMAIL_SETTINGS, SMTPPort),
    POLSETT_FIELD(EMAIL_SETTINGS, SMTPSSLPort),
};
const FieldColumn kAddressColumns[] = {
    POLSETT_FIELD(ADDRESS_ROW, EmailId).MaxChars(kAddressChars),
    POLSETT_FIELD(ADDRESS_ROW, Type),
};
// ElementColumn makes each whole std::u16string of the list the column's value, so the trusted
// list needs no row struct.
const FieldColumn kTrustedColumns[] = {
    polsett::ElementColumn<std::u16string>("email_id").MaxChars(kAddressChars),
};
const FieldColumn kExtensionColumns[] = {
    polsett::ElementColumn<std::string>("Extension"),
};

// After PolicyId the placeholders run 6 flags, 4 attachment values and 7 SSL-and-port values, 17
// in all. The update takes PolicyId last and the insert takes it first, so a column added to a
// group must be added at the same place in both statements.
constexpr polsett::MainTable kEmailMain = {
    "EmailSettings", "select * from EmailSettings where PolicyId=%d;",
    "select PolicyId from EmailSettings where PolicyId=%d;",
    "update EmailSettings set EmailProtection=%d,TrustedMailClients=%d,SpamProtection=%d,"
    "SpamProtLevel=%d,WhiteList=%d,BlackList=%d ,BlockAttachmentMultipleExt=%d "
    ",BlockVulnerableEmails=%d ,AttachmentControl=%d,BlockAttachmentType=%d ,SSLScanning=%d "
    ",POP3Port=%d ,IMAPPort=%d ,POP3PortOverSSL=%d ,IMAPPortOverSSL=%d ,SMTPPort=%d "
    ",SMTPSSLPort=%d  where PolicyId=%d;",
    "insert into EmailSettings (PolicyId,EmailProtection,TrustedMailClients,SpamProtection,"
    "SpamProtLevel,WhiteList,BlackList,BlockAttachmentMultipleExt,BlockVulnerableEmails,"
    "AttachmentControl,BlockAttachmentType,SSLScanning,POP3Port,IMAPPort,POP3PortOverSSL,"
    "IMAPPortOverSSL,SMTPPort,SMTPSSLPort ) values (%d, %d, %d, %d, %d, %d, %d, %d, %d, %d, %d, "
    "%d, %d, %d, %d, %d, %d, %d);"};

// TableTest::RowCount judges the table by its rows. Rows whose EmailId is NULL are skipped, as for
// kTrusted below.
const polsett::ListTable kAddresses = {
    "EmailWhiteBlackList",
    POLSETT_TABLE_ID_EMAIL_WHITE_BLACK_LIST,
    polsett::TableTest::RowCount,
    "select * from EmailWhiteBlackList where PolicyId=%d;",
    "insert into EmailWhiteBlackList (PolicyId,EmailId,Type ) values (%d, %Q, %d);",
    /*pszSkipNull=*/"EmailId"};

// Unlike the other lists, no column is skipped on NULL. A failed creation of the table is logged
// with the message given here.
const polsett::ListTable kExtensions = {
    "EsExtensionSettings",
    POLSETT_TABLE_ID_EMAIL_EXTENSION_SETTINGS,
    polsett::TableTest::RowCount,
    "select * from EsExtensionSettings where PolicyId=%d;",
    "insert into EsExtensionSettings (PolicyId,Extension ) values (%d, %Q);",
    /*pszSkipNull=*/nullptr,
    /*pszCreateFailed=*/"create POLSETT_TABLE_ID_EMAIL_EXTENSION_SETTINGS failed."};

// Rows whose email_id is NULL (the column allows it) are passed over.
const polsett::ListTable kTrusted = {
    "EmailTrustedClientList",
    POLSETT_TABLE_ID_EMAIL_TRUSTED_CLIENT_LIST,
    polsett::TableTest::RowCount,
    "select * from EmailTrustedClientList where PolicyId=%d;",
    "insert into EmailTrustedClientList (PolicyId,email_id ) values (%d, %Q);",
    /*pszSkipNull=*/"email_id"};

// Used only to put UTF-16 addresses into the log.
std::string Utf8(const std::u16string& wstr) {
  std::string str;
  ConvertWStringToUTF8(wstr, str);
  return str;
}

// --- Reading.

bool ReadExtensions(polsett::SectionCall& call, WORD wPolicyId, EMAIL_SETTINGS* pEmailSett) {
  // A result of zero or below (missing or empty table) leaves vtExtensions untouched and counts as
  // success, so reading goes on to the addresses.
  if (TableRowPresence(&call.Db(), call.ErrorCode(), kExtensions.pszName) <= 0) {
    call.Log(DBLOG_INFO, "No TABLE_NAME_EMAIL_EXTENSION_SETTINGS table.");
    return true;
  }
  return polsett::ReadListRows(call, kExtensions, wPolicyId, kExtensionColumns,
                               pEmailSett->AttachmentSettings.vtExtensions);
}

bool ReadAddresses(polsett::SectionCall& call, WORD wPolicyId, EMAIL_SETTINGS* pEmailSett) {
  // A count of -1 means no table and 0 means an empty one. Both leave the lists empty and still
  // succeed.
  const int nRows = IsTableExists(&call.Db(), call.ErrorCode(), kAddresses.pszName);
  call.Log(DBLOG_DEBUG, "Black/white list row count (%d).", nRows);
  if (nRows <= 0) {
    call.Log(DBLOG_INFO, "No black/white list. Exit.");
    return true;
  }
  std::vector<ADDRESS_ROW> vtRows;
  // Rows go into a temporary vector first because one table feeds two lists.
  if (!polsett::ReadListRows(call, kAddresses, wPolicyId, kAddressColumns, vtRows)) return false;
  for (ADDRESS_ROW& row : vtRows) {
    // Each entry keeps its row order within its own list. Rows (a,1), (b,2), (c,1) give white {a,
    // c} and black {b}.
    auto& vtList = row.Type == kWhiteType ? pEmailSett->vtWhiteList : pEmailSett->vtBlackList;
    vtList.push_back(std::move(row.EmailId));
  }
  return true;
}

bool ReadTrustedClients(polsett::SectionCall& call, WORD wPolicyId, EMAIL_SETTINGS* pEmailSett) {
  const int nRows = IsTableExists(&call.Db(), call.ErrorCode(), kTrusted.pszName);
  call.Log(DBLOG_INFO, "Email trusted client list row count (%d).", nRows);
  // A missing or empty table is logged at error level yet still succeeds, and it leaves the
  // trusted list as it was.
  if (nRows <= 0) {
    call.Log(DBLOG_ERROR, "No trusted client list available. Exit.");
    return true;
  }
  call.Log(DBLOG_INFO, "Trusted client query: (%s).",
           call.Format(kTrusted.pszSelect, {wPolicyId}).c_str());
  std::vector<std::u16string>& vtList = pEmailSett->vtTrustedClientList;
  // Only the rows this call appends are counted and logged, so entries already in the caller's
  // list are left out.
  const size_t nFirst = vtList.size();
  if (!polsett::ReadListRows(call, kTrusted, wPolicyId, kTrustedColumns, vtList)) return false;
  call.Log(DBLOG_INFO, "Trusted client no. of rows: (%d).",
           static_cast<int>(vtList.size() - nFirst));
  for (size_t i = nFirst; i < vtList.size(); ++i) {
    call.Log(DBLOG_INFO, "iLoop: (%d).", static_cast<int>(i - nFirst));
    call.Log(DBLOG_INFO, "trusted wszEmailId: (%s).", Utf8(vtList[i]).c_str());
  }
  return true;
}

// --- Writing.

bool WriteAddresses(polsett::SectionCall& call, WORD wPolicyId, const EMAIL_SETTINGS* pEmailSett) {
  std::vector<ADDRESS_ROW> vtRows;
  // All white entries go first with Type 1 and then all black ones with Type 2, so reading them
  // back gives the same two lists.
  vtRows.reserve(pEmailSett->vtWhiteList.size() + pEmailSett->vtBlackList.size());
  for (const std::u16string& wstr : pEmailSett->vtWhiteList) vtRows.push_back({wstr, kWhiteType});
  for (const std::u16string& wstr : pEmailSett->vtBlackList) vtRows.push_back({wstr, kBlackType});
  return polsett::WriteList(call, kAddresses, wPolicyId, kAddressColumns, vtRows);
}

// Prepares EmailTrustedClientList for the policy. A count of -1 (no table) creates it, a positive
// row count deletes this policy's rows, and 0 needs neither because the table exists and holds
// nothing.
bool ClearOrCreateTrusted(polsett::SectionCall& call, WORD wPolicyId) {
  const int nRows = IsTableExists(&call.Db(), call.ErrorCode(), kTrusted.pszName);
  if (nRows == -1) {
    call.Log(DBLOG_INFO, "Table TABLE_NAME_EMAIL_TRUSTED_CLIENT_LIST not present, creating table.");
    if (!CreatePolicySettingTable(&call.Db(), kTrusted.dwTableId, call.ErrorCode())) {
      call.Log(DBLOG_ERROR, "create POLSETT_TABLE_ID_EMAIL_TRUSTED_CLIENT_LIST failed.");
      return false;
    }
  } else if (nRows > 0) {
    call.Log(DBLOG_INFO,
             "Table TABLE_NAME_EMAIL_TRUSTED_CLIENT_LIST present, deleting existing values.");
    // Only this policy's rows are removed; trusted clients of other policies in the same table
    // stay.
    call.Run("delete from EmailTrustedClientList where PolicyId =%d;", {wPolicyId});
    call.Log(DBLOG_INFO, "bufSql:(%s).", call.Statement().c_str());
    call.Log(DBLOG_INFO, "Deleted successfully.");
  }
  return true;
}

bool WriteTrustedClients(polsett::SectionCall& call, WORD wPolicyId,
                         const EMAIL_SETTINGS* pEmailSett) {
  call.Log(DBLOG_INFO, "Setting values for table TABLE_NAME_EMAIL_TRUSTED_CLIENT_LIST.");
  if (!ClearOrCreateTrusted(call, wPolicyId)) return false;
  const std::vector<std::u16string>& vtList = pEmailSett->vtTrustedClientList;
  call.Log(DBLOG_INFO, "pcEmailSett->vtTrustedClientList.size():(%d).",
           static_cast<int>(vtList.size()));
  // Each address becomes its own insert, with PolicyId first and the address bound as %Q. A value
  // that AppendValues rejects ends the write with false, and later addresses are not inserted.
  for (const std::u16string& wstr : vtList) {
    call.Log(DBLOG_INFO, "Trsuted email: (%s).", Utf8(wstr).c_str());
    mirelund_sql::SqlValues values{wPolicyId};
    if (!polsett::AppendValues(call, polsett::Fields(kTrustedColumns, &wstr), values)) return false;
    call.Run(kTrusted.pszInsert, values);
    call.Log(DBLOG_INFO, "bufSql:(%s).", call.Statement().c_str());
    call.Log(DBLOG_INFO, "Values inserted successfully in Trusted email table.");
  }
  // Counts the rows of every policy in the table, not just this one's, and only for the log.
  call.Log(DBLOG_INFO, "bufSql:(%d).",
           call.Scalar("select count(*) from EmailTrustedClientList;", {}));
  return true;
}

}  // namespace

BOOL GetEmailSetting(EMAIL_SETTINGS* pEmailSett, WORD wPolicyId, DWORD* pdwError) {
  // The && chain stops at the first failure, so a missing main row leaves the extensions,
  // addresses and trusted clients unread. The column groups are passed in the order of
  // EmailSettings' columns.
  return polsett::RunReader(DBLOG_HERE, kEmailCatch, pdwError, [&](polsett::SectionCall& call) {
    return polsett::ReadMainRow(call, kEmailMain, wPolicyId,
                                {{kFlagColumns, pEmailSett},
                                 {kAttachmentColumns, &pEmailSett->AttachmentSettings},
                                 {kPortColumns, pEmailSett}}) &&
           ReadExtensions(call, wPolicyId, pEmailSett) &&
           ReadAddresses(call, wPolicyId, pEmailSett) &&
           ReadTrustedClients(call, wPolicyId, pEmailSett);
  });
}

BOOL SetEmailSetting(CppSQLite3DB* pDB, const EMAIL_SETTINGS* pEmailSett, WORD wPolicyId,
                     DWORD* pdwError) {
  // Writes the main row first, then the addresses, the extensions and the trusted clients. A false
  // from any step skips the rest, and the earlier statements stay in the caller's transaction.
  return polsett::RunWriter(
      DBLOG_HERE, kEmailCatch, pDB, pdwError, [&](polsett::SectionCall& call) {
        return polsett::WriteMainRow(call, kEmailMain, wPolicyId,
                                     {{kFlagColumns, pEmailSett},
                                      {kAttachmentColumns, &pEmailSett->AttachmentSettings},
                                      {kPortColumns, pEmailSett}}) &&
               WriteAddresses(call, wPolicyId, pEmailSett) &&
               polsett::WriteList(call, kExtensions, wPolicyId, kExtensionColumns,
                                  pEmailSett->AttachmentSettings.vtExtensions) &&
               WriteTrustedClients(call, wPolicyId, pEmailSett);
      });
}

polsett::StoredTables polsett::EmailStoredTables() {
  // Lists each table with the column groups it stores; the main table's three groups appear in
  // column order.
  return {{kEmailMain.pszName, {kFlagColumns, kAttachmentColumns, kPortColumns}},
          {kAddresses.pszName, {kAddressColumns}},
          {kExtensions.pszName, {kExtensionColumns}},
          {kTrusted.pszName, {kTrustedColumns}}};
}
