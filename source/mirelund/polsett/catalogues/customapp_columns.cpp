/*
 * Maps CUSTOMIZED_APPLICATION, CUSTOM_APP_SIGNATURE and CUSTOM_APP_ENTRY members to catalogue
 * columns, and holds the insert statements and helpers the catalogue code shares: table creation,
 * signature insertion and lookup by name. Values are appended in each table's order, so that order
 * must match the placeholders of the statement it feeds. Signature and version bytes pass through
 * whole-byte hooks that store the full field and refuse stored values longer than it.
 */
#include "polsett/catalogues/customapp_columns.h"

#include <cstring>
#include <string>

#include "grppol/grppol.h"
#include "polsett/frame/blob_text.h"
#include "shared/fieldconv.h"

namespace polsett {

namespace {

// A signature or version is opaque: a stored value longer than the field
// would lose bytes the endpoint needs, so it is refused rather than cut.
template <size_t N>
bool ReadWholeBytes(FieldCall& /*call*/, const char* pszText, void* pvField) {
  // The field is zeroed first, so a NULL column or a short value leaves trailing zeros; with N of
  // 16, a 10-byte value fills bytes 0 to 9 and leaves 10 to 15 zero.
  std::memset(pvField, 0, N);
  if (pszText == nullptr) return true;
  CppSQLite3BlobBuffer blob;
  blob.setEncoded(pszText);
  const unsigned char* pBytes = blob.getBinary();  // "Cannot decode binary"
  const size_t cbValue = static_cast<size_t>(blob.binaryLength());
  // An oversize value throws with both sizes in its message; returning false here would not carry
  // the reason.
  if (cbValue > N) {
    const std::string strWhy = "Stored value of " + std::to_string(cbValue) +
                               " bytes is longer than its field of " + std::to_string(N);
    throw CppSQLite3Exception(CPPSQLITE_ERROR, strWhy.c_str());
  }
  if (cbValue > 0) std::memcpy(pvField, pBytes, cbValue);
  return true;
}

// All N bytes are encoded, trailing zeros included, so a stored value's decoded length is always
// the field size.
template <size_t N>
bool WholeBytesValue(FieldCall& /*call*/, const void* pvField, mirelund_sql::SqlValue* pValue) {
  *pValue = mirelund_sql::SqlValue(EncodeBlobText(pvField, N));
  return true;
}

// Read for every row by GetGlobalCustomAppCtrlData; the process columns are kept apart because
// older catalogues lack them.
const FieldColumn kIdColumns[] = {
    POLSETT_FIELD(CUSTOMIZED_APPLICATION, ApplicationId),
    POLSETT_FIELD(CUSTOMIZED_APPLICATION, SubCategoryId),
    POLSETT_FIELD(CUSTOMIZED_APPLICATION, CategoryId),
    POLSETT_FIELD(CUSTOMIZED_APPLICATION, ApplicationName).LogNull(),
};

// Both columns are read only when ProcessName exists; AppType is not tested on its own.
const FieldColumn kProcessColumns[] = {
    POLSETT_COLUMN(CUSTOMIZED_APPLICATION, dwAppType, "AppType"),
    POLSETT_COLUMN(CUSTOMIZED_APPLICATION, wszProcessName, "ProcessName").LogNull(),
};

// The order matches the eight placeholders after the id in both insert statements; reordering
// would shift values into the wrong columns.
const FieldColumn kInsertColumns[] = {
    POLSETT_FIELD(CUSTOMIZED_APPLICATION, SubCategoryId),
    POLSETT_FIELD(CUSTOMIZED_APPLICATION, CategoryId),
    POLSETT_FIELD(CUSTOMIZED_APPLICATION, ApplicationName),
    POLSETT_FIELD(CUSTOMIZED_APPLICATION, ApplicationPath),
    POLSETT_FIELD(CUSTOMIZED_APPLICATION, Description),
    POLSETT_FIELD(CUSTOMIZED_APPLICATION, Submit),
    POLSETT_COLUMN(CUSTOMIZED_APPLICATION, wszProcessName, "ProcessName"),
    POLSETT_COLUMN(CUSTOMIZED_APPLICATION, dwAppType, "AppType"),
};

// The order matches the SET list of UpdateApp's statement, whose id is appended by the caller.
const FieldColumn kUpdateColumns[] = {
    POLSETT_FIELD(CUSTOMIZED_APPLICATION, SubCategoryId),
    POLSETT_FIELD(CUSTOMIZED_APPLICATION, CategoryId),
    POLSETT_FIELD(CUSTOMIZED_APPLICATION, ApplicationName),
    POLSETT_COLUMN(CUSTOMIZED_APPLICATION, wszProcessName, "ProcessName"),
};

// The sizes of the struct arrays fix N for the whole-byte hooks.
constexpr size_t kSignatureBytes = sizeof(CUSTOM_APP_SIGNATURE::Signature);
constexpr size_t kVersionBytes = sizeof(CUSTOM_APP_SIGNATURE::Version);

const FieldColumn kSignatureColumns[] = {
    POLSETT_FIELD(CUSTOM_APP_SIGNATURE, Signature)
        .Hooks(&ReadWholeBytes<kSignatureBytes>, &WholeBytesValue<kSignatureBytes>),
    POLSETT_FIELD(CUSTOM_APP_SIGNATURE, Version)
        .Hooks(&ReadWholeBytes<kVersionBytes>, &WholeBytesValue<kVersionBytes>),
};

const FieldColumn kEntryColumns[] = {
    POLSETT_FIELD(CUSTOM_APP_ENTRY, ApplicationId),
    POLSETT_FIELD(CUSTOM_APP_ENTRY, SubCategoryId),
    POLSETT_FIELD(CUSTOM_APP_ENTRY, CategoryId),
    POLSETT_FIELD(CUSTOM_APP_ENTRY, ApplicationName),
    POLSETT_COLUMN(CUSTOM_APP_ENTRY, wszProcessName, "ProcessName"),
    POLSETT_COLUMN(CUSTOM_APP_ENTRY, dwAppType, "AppType"),
};

}  // namespace

// NULL leaves the ApplicationId to the database; InsertNewApp finds it again by name.
const char kInsertCustomApp[] =
    "insert into AppCtrlCustomApps (ApplicationId,SubCategoryId,CategoryId,ApplicationName,"
    "ApplicationPath,Description,Submit,ProcessName,AppType ) values (NULL, %d, %d, %Q, %Q, %Q, "
    "%d, %Q, %d);";

const char kInsertCustomAppSignature[] =
    "insert into AppCtrlCustomAppsSignature (ApplicationId,Signature,Version ) values (%d, %Q, "
    "%Q);";

FieldTable CustomAppIdColumns() { return FieldTable(kIdColumns); }
FieldTable CustomAppProcessColumns() { return FieldTable(kProcessColumns); }
FieldTable CustomAppInsertColumns() { return FieldTable(kInsertColumns); }
FieldTable CustomAppUpdateColumns() { return FieldTable(kUpdateColumns); }
FieldTable CustomAppSignatureColumns() { return FieldTable(kSignatureColumns); }
FieldTable CustomAppEntryColumns() { return FieldTable(kEntryColumns); }

// Only AppCtrlCustomApps is tested; when it exists, the signature table is neither checked nor
// made.
bool EnsureCustomAppTables(SectionCall& call) {
  if (call.Db().hasTable("AppCtrlCustomApps")) return true;
  call.Log(DBLOG_INFO, "%s table does not exist. So creating it.", "AppCtrlCustomApps");
  if (!CreatePolicySettingTable(&call.Db(), POLSETT_TABLE_ID_APPCTRL_CUSTOM_APPS,
                                call.ErrorCode())) {
    call.Log(DBLOG_ERROR, "CreatePolicySettingTable(POLSETT_TABLE_ID_APPCTRL_CUSTOM_APPS) failed.");
    return false;
  }
  // If this fails, the first table has already been made; the caller's transaction decides whether
  // it stays.
  if (!CreatePolicySettingTable(&call.Db(), POLSETT_TABLE_ID_APPCTRL_CUSTOM_APPS_SIGNATURE,
                                call.ErrorCode())) {
    call.Log(DBLOG_ERROR,
             "CreatePolicySettingTable(POLSETT_TABLE_ID_APPCTRL_CUSTOM_APPS_SIGNATURE) failed.");
    return false;
  }
  return true;
}

void InsertCustomAppSignature(SectionCall& call, DWORD dwApplicationId,
                              const CUSTOM_APP_SIGNATURE& signature) {
  mirelund_sql::SqlValues values{dwApplicationId};
  // The id goes first, then the signature and version as whole-byte text, matching the three
  // placeholders.
  AppendValues(call, Fields(kSignatureColumns, &signature), values);
  call.Run(kInsertCustomAppSignature, values);
}

bool FindCustomAppByName(SectionCall& call, const CUSTOMIZED_APPLICATION& app,
                         bool bLogStatement, DWORD* pdwApplicationId) {
  // The name is compared in its encoded text form, up to its terminator.
  const std::string& strSql =
      call.Format("select ApplicationId from AppCtrlCustomApps where ApplicationName=%Q;",
                  {EncodeWideField(app.ApplicationName)});
  if (bLogStatement) call.Log(DBLOG_ERROR, "%s", strSql.c_str());
  CppSQLite3Table found = call.Db().loadTable(strSql.c_str());
  // When several rows share the name, only the first one's id is returned.
  if (found.numRows() == 0) return false;
  *pdwApplicationId = static_cast<DWORD>(ParseInt64Text(found.fieldText(0)));
  return true;
}

}  // namespace polsett
