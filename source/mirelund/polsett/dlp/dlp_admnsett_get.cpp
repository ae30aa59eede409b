// Reading a DLP administrator list whole, and releasing what was handed
// out. The list crosses the boundary as an untyped pointer to a
// std::vector whose element type the list kind gives.
#include <memory>
#include <vector>

#include "internal/internal.h"
#include "polsett/dlp/dlp_admnsett.h"
#include "polsett/dlp/dlp_list_rows.h"
#include "polsett/dlp/dlp_lists.h"
#include "polsett/frame/section_call.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"
#include "polsett/polsett.h"

using polsett::SectionCall;
using polsett::dlplists::ListKind;

namespace {

// The entries of one kind, each traced with its index.
template <typename Entry>
using RowEntry = Entry (*)(SectionCall& call, const ListKind& kind, const CppSQLite3Table& rows,
                           int nRow);

// Builds an allowed-application entry from the current row and sets OsPlatformId to 1 for every
// row.
DLP_APP_WHITELIST_ENTRY AppRow(SectionCall& call, const ListKind&, const CppSQLite3Table& rows,
                               int nRow) {
  DLP_APP_WHITELIST_ENTRY entry = polsett::dlplists::AppEntry(rows);
  entry.OsPlatformId = 1;  // the lists offer no platform of their own
  call.Log(DBLOG_INFO, "Row(%d): LocalAppId(%lu), Application(%s), ApplicationName(%s), "
           "ApplicationId(%s).", nRow, static_cast<unsigned long>(entry.LocalAppId),
           entry.Application.c_str(), entry.ApplicationName.c_str(),
           entry.vtApplicationId.front().c_str());
  return entry;
}

// Serves both domains and custom file types, because the kind supplies the id and name column
// names.
DLP_ID_NAME_ENTRY IdNameRow(SectionCall& call, const ListKind& kind, const CppSQLite3Table& rows,
                            int nRow) {
  DLP_ID_NAME_ENTRY entry =
      polsett::dlplists::IdNameEntry(rows, kind.pszIdColumn, kind.pszNameColumn);
  call.Log(DBLOG_INFO, "Row(%d): Id(%lu), Name(%s).", nRow, static_cast<unsigned long>(entry.Id),
           entry.Name.c_str());
  return entry;
}

// Builds one network-share entry from the current row.
DLP_NETSHARE_WHITELIST_ENTRY NetShareRow(SectionCall& call, const ListKind&,
                                         const CppSQLite3Table& rows, int nRow) {
  DLP_NETSHARE_WHITELIST_ENTRY entry = polsett::dlplists::NetShareEntry(rows);
  call.Log(DBLOG_INFO, "Row(%d): id(%lu), folder_path(%s), subfolder_flag(%u).", nRow,
           static_cast<unsigned long>(entry.id), entry.folder_path.c_str(),
           static_cast<unsigned>(entry.subfolder_flag));
  return entry;
}

// Every row of the loaded table into a new vector, handed to *ppData only
// when all were read.
template <typename Entry>
void HandOut(SectionCall& call, const ListKind& kind, CppSQLite3Table& rows,
             RowEntry<Entry> pfnEntry, void** ppData) {
  // The vector is owned here until release. If a row read throws, the vector is freed and *ppData
  // keeps the null that ReadList set.
  auto pvtEntries = std::make_unique<std::vector<Entry>>();
  pvtEntries->reserve(static_cast<size_t>(rows.numRows()));
  for (int nRow = 0; nRow < rows.numRows(); ++nRow) {
    rows.setRow(nRow);
    pvtEntries->push_back(pfnEntry(call, kind, rows, nRow));
  }
  call.Log(DBLOG_INFO, "out of looop");
  *ppData = pvtEntries.release();
}

// The element type chosen here must match the type DBDlpFreeAdmnSettData deletes for the same
// DlpListType. Every type other than applications and network shares becomes DLP_ID_NAME_ENTRY.
void HandOutKind(SectionCall& call, const ListKind& kind, CppSQLite3Table& rows, void** ppData) {
  switch (kind.dwType) {
    case DLP_ADMNSETT_TYPE_APP_WHITE_LIST:
      return HandOut<DLP_APP_WHITELIST_ENTRY>(call, kind, rows, AppRow, ppData);
    case DLP_ADMNSETT_TYPE_NETWORK_SHARE:
      return HandOut<DLP_NETSHARE_WHITELIST_ENTRY>(call, kind, rows, NetShareRow, ppData);
    default:
      return HandOut<DLP_ID_NAME_ENTRY>(call, kind, rows, IdNameRow, ppData);
  }
}

// pData must come from HandOut with this same Entry type. Deleting a null pointer does nothing.
template <typename Entry>
void Release(void* pData) {
  delete static_cast<std::vector<Entry>*>(pData);
}

BOOL Refuse(SectionCall& call, const char* pszLine) {
  call.Log(DBLOG_ERROR, "%s", pszLine);
  call.SetError(ERR_MIRELUND_INVALID_PARAM);
  return FALSE;
}

// *ppData is cleared first, so every refusal, exception and empty table leaves the caller with
// null.
BOOL ReadList(SectionCall& call, dbscope::CSqliteFile& file, const DLP_ADMNSETT_REQUEST& request,
              void** ppData) {
  *ppData = nullptr;
  // The operation is checked before the database is opened, so a wrong operation costs no open.
  if (request.DlpOperation != DLP_ADMNSETT_OPERATION_GET_DATA)
    return Refuse(call, "DlpOperation is Not for Getting Data.");
  DWORD dwOpenError = 0;
  if (!file.Open(DB_TYPE_RIZUVU, &dwOpenError)) return Refuse(call, "OpenDatabase Failed.");
  // An unknown list type is refused only after the database has opened.
  const ListKind* pKind = polsett::dlplists::FindKind(request.DlpListType);
  if (pKind == nullptr) return Refuse(call, "Switch Case in Default Case.");
  call.Log(DBLOG_INFO, "%s", pKind->pszCaseLine);
  try {
    const std::string& strSql = call.Format("select * from %s;", {pKind->pszTable});
    call.Log(DBLOG_INFO, "Getting Table from Query: (%s).", strSql.c_str());
    CppSQLite3Table rows = call.Db().loadTable(strSql.c_str());
    // An empty table is not an error: ERR_MIRELUND_NO_RECORD stays set, the call returns through
    // SucceedAsSet, and nothing is handed out.
    if (rows.numRows() == 0) {
      call.Log(DBLOG_INFO, "0 Rows are present in Table.");
      call.SetError(ERR_MIRELUND_NO_RECORD);
      return exportentry::SucceedAsSet(call.Site());
    }
    HandOutKind(call, *pKind, rows, ppData);
  } catch (const CppSQLite3Exception& e) {
    // Nothing of a list that could not be read whole is handed out.
    call.Log(DBLOG_ERROR, "Exception CppSQLite3Exception (%s).", e.message());
    // The caller's code becomes ERR_MIRELUND_QUERY, and the unique_ptr in HandOut has already
    // freed any partial list.
    call.SetError(ERR_MIRELUND_QUERY);
    return FALSE;
  }
  return call.Succeed();
}

}  // namespace

// The readers refuse a missing argument with one line and code 1.
constexpr exportentry::ExportOpening kOpening =
    exportentry::kOpening.Missing("NULL parameter received.");

// Hands out the whole list in *ppData. The caller must pass that pointer, with the same
// DlpListType, to DBDlpFreeAdmnSettData.
bool WINAPI DBDlpGetAdmnSettData(const DLP_ADMNSETT_REQUEST* request, void** ppData,
                                 DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    // Both request and ppData must be non-null, because ReadList dereferences both.
    if (!exportentry::Open(site, pdwError, {request, ppData}, kOpening)) return false;
    dbscope::CSqliteFile file;
    SectionCall call(site, file.get(), pdwError);
    return ReadList(call, file, *request, ppData) != FALSE;
  });
}

// Frees a list from DBDlpGetAdmnSettData. Only request is checked, so a null pData is accepted.
bool WINAPI DBDlpFreeAdmnSettData(const DLP_ADMNSETT_REQUEST* request, void* pData,
                                  DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {request}, kOpening.Preset())) return false;
    SectionCall call(site, nullptr, pdwError);
    switch (request->DlpListType) {
      case DLP_ADMNSETT_TYPE_APP_WHITE_LIST:
        Release<DLP_APP_WHITELIST_ENTRY>(pData);
        break;
      case DLP_ADMNSETT_TYPE_DOMAIN_WHITE_LIST:
      case DLP_ADMNSETT_TYPE_CUSTOM_EXTENSTION:
        Release<DLP_ID_NAME_ENTRY>(pData);
        break;
      case DLP_ADMNSETT_TYPE_NETWORK_SHARE:
        Release<DLP_NETSHARE_WHITELIST_ENTRY>(pData);
        break;
      // An unknown list type frees nothing, yet the call still reports success.
      default:
        break;
    }
    return call.Succeed() != FALSE;
  });
}
