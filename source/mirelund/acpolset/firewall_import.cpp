// A firewall exception file read into a list for the caller (export 81).
#include <algorithm>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>

#include "acpolset/acpolset.h"
#include "acpolset/exportdb.h"
#include "internal/internal.h"
#include "polimport/polimport.h"
#include "orvaltum/orvaltum.h"
#include "polsett/frame/frame.h"
#include "polsett/exports/exports.h"
#include "polsett/firewall/firewall.h"
#include "shared/exportguard.h"
#include "shared/sqlformat.h"
#include "shared/textconv.h"
#include "shared/exportentry.h"
#include "polsett/polsett.h"

using polsett::SectionCall;

namespace {

using ExceptionList = std::vector<FIREWALL_EXCEPTION>;

// Unlike the export's exact match, names here are compared with _wcsicmp on the decoded text,
// ignoring case, so "Web" and "WEB" count as one; Merge relies on this.
bool SameName(const FIREWALL_EXCEPTION& left, const FIREWALL_EXCEPTION& right) {
  return _wcsicmp(WideFieldText(left.ExceptionName).c_str(),
                  WideFieldText(right.ExceptionName).c_str()) == 0;
}

// An ICMP status: a stored integer a BYTE takes; false for any other value.
bool IcmpStatus(const char* pszText, BYTE* pbyStatus) {
  uint32_t dwValue = 0;
  // The text must parse through StoredId, and the value must be at most 0xFF: 255 is taken, 256 is
  // refused.
  if (!mirelund_sql::StoredId(pszText, dwValue) || dwValue > 0xFF) return false;
  *pbyStatus = static_cast<BYTE>(dwValue);
  return true;
}

// The statuses of the file's one ICMP row of that stored name, given to
// each ICMP record the row became (an older IN-OUT rule becomes two).
// False (logged) when a status is not one a BYTE takes: the caller leaves
// the exception out rather than wrap it.
bool TakeIcmpStatuses(SectionCall& call, CppSQLite3DB& file, const char* pszStoredName,
                      const std::string& strException, ExceptionList::iterator first,
                      ExceptionList::iterator last) {
  call.Format("select * from FirewallICMP where ExceptionName=%Q;", {pszStoredName});
  CppSQLite3Table icmp = file.loadTable(call.Statement().c_str());
  // No row, or more than one, leaves the records without ICMP settings and still counts as
  // success.
  if (icmp.numRows() != 1) return true;
  icmp.setRow(0);
  call.Log(DBLOG_DEBUG, "Getting ICMP");
  std::vector<FIREWALL_ICMP_STATUS> vtStatuses;
  // Columns from index 2 on each stand for one ICMP type, named by its number: a column named "8"
  // gives Type 8 through strtoul. The first two columns are not read as statuses.
  for (int nCol = 2; nCol < icmp.fieldCount(); ++nCol) {
    FIREWALL_ICMP_STATUS status;
    status.Type = static_cast<DWORD>(std::strtoul(icmp.nameOfField(nCol), nullptr, 10));
    BYTE byStatus = 0;
    // A NULL status is read as 0. Any other value that fails IcmpStatus drops the whole exception,
    // which is logged with this column.
    if (!IcmpStatus(icmp.fieldIsNull(nCol) ? "0" : icmp.fieldText(nCol), &byStatus)) {
      LogLeftOutException(call, "FirewallICMP", icmp.nameOfField(nCol), strException);
      return false;
    }
    status.Status = byStatus;
    call.Log(DBLOG_DEBUG, "Index(%d): Column Name(%s), Status(%d)", nCol, icmp.nameOfField(nCol),
             status.Status);
    vtStatuses.push_back(status);
  }
  // Only records with Protocol 1 receive the statuses, each getting a copy of the same vector;
  // other records from the row keep theirs.
  for (auto it = first; it != last; ++it)
    if (it->Protocol == 1) it->vtICMPSettings = vtStatuses;
  return true;
}

// Every row of the file converted; a row that cannot be is skipped, and so
// is a row holding a value its record cannot take whole (logged with the
// column), never wrapped or emptied.
ExceptionList ReadImported(SectionCall& call, CppSQLite3DB& file, ExceptionList& vtReference,
                           const WCHAR* pcwszInbound, const WCHAR* pcwszOutbound,
                           const char* pszVersion) {
  // A FirewallException table without the fw_guid column marks the older layout, which is passed
  // on as 1.
  const BYTE bOldLayout = IsColumnExists(&file, "FirewallException", "fw_guid") ? 0 : 1;
  ExceptionList vtImported;
  CppSQLite3Table rows = file.loadTable("select * from FirewallException order by rowid;");
  const std::vector<std::string> vtSpoiled = polimport::SpoiledExceptionColumns(file);
  for (int nRow = 0; nRow < rows.numRows(); ++nRow) {
    rows.setRow(nRow);
    if (LeaveOutSpoiledRow(call, rows, nRow, vtSpoiled)) continue;
    const std::string strException = ExceptionLabel(rows);
    // One row can append several records, so the size taken before the call marks where this row's
    // records begin.
    const size_t nBefore = vtImported.size();
    if (!GetImportedFirewallExceptionList(&vtImported, &rows, &g_RizUvuDB, bOldLayout,
                                          &vtReference, pcwszInbound, pcwszOutbound, pszVersion,
                                          call.ErrorCode())) {
      call.Log(DBLOG_ERROR,
               "GetImportedFirewallExceptionList failed, Error: %lu.. continue for next "
               "exception...",
               static_cast<unsigned long>(*call.ErrorCode()));
      // A row that fails conversion is skipped; the code it left in call.ErrorCode() is only
      // logged here.
      continue;
    }
    // The iterator is taken after the append, because push_back may have reallocated vtImported
    // and an earlier iterator would be invalid.
    const auto first = vtImported.begin() + static_cast<std::ptrdiff_t>(nBefore);
    if (!TakeIcmpStatuses(call, file, rows.fieldText("ExceptionName"), strException, first,
                          vtImported.end()))
      vtImported.erase(first, vtImported.end());
  }
  return vtImported;
}

// The policy's exceptions, each replaced by the first imported one of its
// name (letter case aside), then the imported ones of other names.
void Merge(const ExceptionList& vtCurrent, const ExceptionList& vtImported, ExceptionList& vtOut) {
  // Example: current [A, B] and imported [b, C, c] give [A, b] after this loop. The second loop
  // skips b, a current name, and appends C and c, since imported names are checked only against
  // the kept entries; the result is [A, b, C, c].
  for (const FIREWALL_EXCEPTION& current : vtCurrent) {
    auto match = std::find_if(vtImported.begin(), vtImported.end(),
                              [&](const FIREWALL_EXCEPTION& i) { return SameName(i, current); });
    vtOut.push_back(match != vtImported.end() ? *match : current);
  }
  const size_t nKept = vtOut.size();
  for (const FIREWALL_EXCEPTION& imported : vtImported) {
    // end is recomputed on every pass because the push_back below may reallocate vtOut.
    auto end = vtOut.begin() + static_cast<std::ptrdiff_t>(nKept);
    if (std::none_of(vtOut.begin(), end,
                     [&](const FIREWALL_EXCEPTION& o) { return SameName(o, imported); }))
      vtOut.push_back(imported);
  }
}

bool Fail(SectionCall& call, const char* pszMessage, DWORD dwCode) {
  call.Log(DBLOG_ERROR, "%s", pszMessage);
  call.SetError(dwCode);
  return false;
}

// The end of a call that throws: no list is handed out.
bool DropList(SectionCall& call, ExceptionList** ppvtExceptions) {
  // ImportExceptions sets *ppvtExceptions to nullptr before ImportFile, which assigns it only at
  // its end, so this deletes either nothing or the finished list.
  delete *ppvtExceptions;
  *ppvtExceptions = nullptr;
  call.SetError(ERR_MIRELUND_INVALID_PARAM);
  return false;
}

bool ImportFile(SectionCall& call, WORD wPolicyId, const std::string& strPath,
                ExceptionList** ppvtExceptions) {
  polsett::ImportCheckRules rules;
  rules.dwExportType = acpolset::EXPORT_TYPE_FIREWALL_EXCEPTIONS;
  // OpenMarkedFile is given rules naming the firewall export type. Separately, the marker read
  // next must carry that type, or the import fails with ERR_MIRELUND_INVALID_PARAM.
  if (!polsett::OpenMarkedFile(call, strPath, rules)) return false;
  ExportFileMarker marker;
  if (!ReadExportFileMarker(&call.Db(), &marker, call.ErrorCode())) return false;
  if (marker.nExportType != acpolset::EXPORT_TYPE_FIREWALL_EXCEPTIONS)
    return Fail(call, "Export Type mismatch", ERR_MIRELUND_INVALID_PARAM);
  WCHAR wszInbound[260] = {};
  WCHAR wszOutbound[260] = {};
  if (!LoadDirectionTexts(wszInbound, wszOutbound, call.ErrorCode())) return false;
  ExceptionList vtCurrent;
  // The policy's current exceptions are read by id; on failure, the code that call left is logged
  // and then replaced with ERR_MIRELUND_INVALID_PARAM.
  if (!GetFirewallExceptions(wPolicyId, &vtCurrent, call.ErrorCode())) {
    call.Log(DBLOG_ERROR, "GetFirewallExceptions Failed Error(%llu)",
             static_cast<unsigned long long>(*call.ErrorCode()));
    call.SetError(ERR_MIRELUND_INVALID_PARAM);
    return false;
  }
  // ReadImported gets a copy, so whatever the conversion does with its reference list, Merge still
  // sees vtCurrent as it was read.
  ExceptionList vtReference = vtCurrent;
  call.Log(DBLOG_DEBUG, "Copy vector: vtExceptions:%d", static_cast<int>(vtReference.size()));
  const ExceptionList vtImported = ReadImported(call, call.Db(), vtReference, wszInbound,
                                                wszOutbound, marker.szORVImportVersion);
  // The list stays owned by the unique_ptr until Merge has finished, so a throw in Merge frees it;
  // release then hands ownership to the caller.
  auto pvtOut = std::make_unique<ExceptionList>();
  Merge(vtCurrent, vtImported, *pvtOut);
  *ppvtExceptions = pvtOut.release();
  return true;
}

bool ImportExceptions(const mirelund_log::Site& site, WORD wPolicyId, const WCHAR* pcwszImportFile,
                      std::vector<FIREWALL_EXCEPTION>** ppvtExceptions, DWORD* pdwError) {
  CppSQLite3DB file;
  SectionCall call(site, &file, pdwError);
  // Both the path and the output pointer are checked here, with "NULL parameters received." as the
  // log text when one is missing.
  if (!exportentry::Open(call.Site(), pdwError, {pcwszImportFile, ppvtExceptions},
                         exportentry::kOpening.Preset().Missing("NULL parameters received.")))
    return false;
  if (!OpenDatabase(pdwError)) return Fail(call, "OpenDatabase failed.", *pdwError);
  *ppvtExceptions = nullptr;
  std::string strPath;
  if (!polsett::ImportPathUtf8(call, pcwszImportFile, strPath)) return false;
  try {
    if (!ImportFile(call, wPolicyId, strPath, ppvtExceptions)) return false;
  } catch (const CppSQLite3Exception& e) {
    call.Log(DBLOG_ERROR, "CppSQLite3Exception: %s", e.message());
    return DropList(call, ppvtExceptions);
  } catch (const std::exception&) {
    call.Log(DBLOG_ERROR, "CPP exception caught.");
    return DropList(call, ppvtExceptions);
  }
  return call.Succeed();
}

}  // namespace

bool WINAPI DBImportFirewallExceptions(WORD wPolicyId, const WCHAR* pcwszImportFile,
                                       std::vector<FIREWALL_EXCEPTION>** ppvtExceptions,
                                       DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    return ImportExceptions(site, wPolicyId, pcwszImportFile, ppvtExceptions, pdwError);
  });
}
