// Exports 60-62: read, write and free one module of the administrator
// settings. Each call opens "hestoril.db" for itself and closes it again.
#include <new>
#include <utility>

#include "acadmnst/admin_store.h"
#include "internal/internal.h"
#include "shared/dblog.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"

namespace {

// The frame of the three exports: a null error pointer is refused, the
// code is preset to 2, and an allocation that fails anywhere inside is a
// failure of that code rather than an escape.
constexpr exportentry::ExportOpening kAdminOpening =
    exportentry::kOpening.Entry(DBLOG_INFO, "Called...")
        .NullError("Invalid input to function: NULL == pdwError")
        .Preset(HESTORIL_ERR_FAILED);

// Builds the ExportFrame that RunExport uses for the inner call. It carries the export's name, the
// allocation-failure log text and HESTORIL_ERR_FAILED, alongside the preset in kAdminOpening.
ExportFrame AdminFrame(const char* pszExport) {
  return ExportFrame{pszExport, ERR_MIRELUND_QUERY,          ERR_MIRELUND_QUERY,
                     nullptr,   "Memory allocation failed.", HESTORIL_ERR_FAILED};
}

// Open refuses a null pdwError and presets the code before the body runs. Succeed is reached only
// when the body returns true, so a body's false is returned with whatever code the body wrote.
template <typename Body>
bool AdminExport(const mirelund_log::Site& site, DWORD* pdwError, Body&& body) noexcept {
  if (!exportentry::Open(site, pdwError, true, kAdminOpening)) return false;
  return RunExport(AdminFrame(site.pszFunction), pdwError, std::forward<Body>(body)) &&
         exportentry::Succeed(site, pdwError, "Success.");
}

// The record a read allocated, freed by its shape unless handed out.
class CAdminRecord {
 public:
  // Keeps the filter and module id so the destructor frees the record with the same shape that
  // allocated it.
  CAdminRecord(const HESTORIL_FILTER* pFilter, DWORD dwModuleId)
      : m_pFilter(pFilter), m_dwModuleId(dwModuleId) {}
  CAdminRecord(const CAdminRecord&) = delete;
  CAdminRecord& operator=(const CAdminRecord&) = delete;
  // Frees whatever is still held, so every early return in ReadSetting releases the allocation.
  // After Release the pointer is null and FreeStructure does nothing.
  ~CAdminRecord() { FreeStructure(m_pFilter, m_dwModuleId, &m_pRecord); }

  void** Out() { return &m_pRecord; }
  void* Release() {
    void* pRecord = m_pRecord;
    m_pRecord = nullptr;
    return pRecord;
  }

 private:
  const HESTORIL_FILTER* m_pFilter;
  DWORD m_dwModuleId;
  void* m_pRecord = nullptr;
};

// The open call's own error code appears only in the log. The caller always sees
// HESTORIL_ERR_OPEN.
bool OpenAdminSettings(dbscope::CSqliteFile& db, DWORD* pdwError) {
  DWORD dwOpenError = 0;
  if (db.Open(DB_TYPE_ADMIN_SETTINGS, &dwOpenError)) return true;
  DBLOG(DBLOG_ERROR, "OpenDatabase failed, Error: %lu.", static_cast<unsigned long>(dwOpenError));
  *pdwError = HESTORIL_ERR_OPEN;
  return false;
}

// Order: check the arguments, allocate the module's record shape, open the settings database, fill
// the record, then hand ownership to *ppOut. The caller later frees it through
// DBFreeACAdminSetting with the same module id and filter.
bool ReadSetting(DWORD dwModuleId, const HESTORIL_FILTER* pFilter, BYTE bSubType, void** ppOut,
                 DWORD* pdwError) {
  if (ppOut == nullptr) {
    DBLOG(DBLOG_ERROR, "Invalid input to function.");
    *pdwError = HESTORIL_ERR_INVALID_INPUT;
    return false;
  }
  // The test requires Flags to equal the config flag exactly, so a filter that also has other bits
  // set skips this check.
  if (pFilter != nullptr && pFilter->Flags == HESTORIL_FILTER_EVT_NOTIF_CFG && bSubType != 1) {
    DBLOG(DBLOG_ERROR, "Invalid input to function (Invalid usage of flags).");
    *pdwError = HESTORIL_ERR_INVALID_INPUT;
    return false;
  }
  *ppOut = nullptr;
  CAdminRecord record(pFilter, dwModuleId);
  if (!AllocateStructure(record.Out(), pFilter, dwModuleId, bSubType)) {
    *pdwError = HESTORIL_ERR_ALLOCATION;
    return false;
  }
  dbscope::CSqliteFile db;
  if (!OpenAdminSettings(db, pdwError)) return false;
  if (!GetAdminSetting(record.Out(), pdwError, db.get(), dwModuleId, pFilter)) {
    DBLOG(DBLOG_ERROR, "GetAdminSetting failed, Error: %d.", static_cast<int>(*pdwError));
    return false;
  }
  // The database is closed before ownership passes out. On failure paths, db's destructor handles
  // the close.
  db.Close();
  *ppOut = record.Release();
  return true;
}

// A NULL record is a valid write only for the deletion of one user.
bool MayWriteWithoutRecord(DWORD dwModuleId, const HESTORIL_FILTER* pFilter, DWORD dwSubType) {
  return dwModuleId == HESTORIL_MODULE_ID_WEBCON_USERS && IsOneUser(pFilter) &&
         dwSubType == HESTORIL_USER_DELETE;
}

bool WriteSetting(DWORD dwModuleId, const HESTORIL_FILTER* pFilter, void* pRecord,
                  DWORD dwSubType, DWORD* pdwError) {
  // pRecord is this function's own copy; SetAdminSetting gets its address, so nothing it writes
  // there reaches the caller's pointer.
  if (pRecord == nullptr && !MayWriteWithoutRecord(dwModuleId, pFilter, dwSubType)) {
    DBLOG(DBLOG_ERROR, "Invalid input to function.");
    *pdwError = HESTORIL_ERR_INVALID_INPUT;
    return false;
  }
  dbscope::CSqliteFile db;
  if (!OpenAdminSettings(db, pdwError)) return false;
  try {
    if (!SetAdminSetting(&pRecord, pdwError, db.get(), dwModuleId, pFilter, dwSubType)) {
      DBLOG(DBLOG_ERROR, "SetAdminSetting failed, Error: %d.", static_cast<int>(*pdwError));
      return false;
    }
  } catch (CppSQLite3Exception& e) {
    DBLOG(DBLOG_ERROR, "CppSQLite3Exception: %s", e.message());
    *pdwError = HESTORIL_ERR_SQLITE_MISUSE;
    return false;
  }
  return true;
}

bool FreeSetting(DWORD dwModuleId, const HESTORIL_FILTER* pFilter, void* pRecord,
                 DWORD* pdwError) {
  // pRecord is passed by value, so FreeStructure nulls only the local copy. The caller's pointer
  // still refers to freed memory and must not be used again. The filter and module id must match
  // those of the read that produced the record.
  if (pRecord == nullptr) {
    DBLOG(DBLOG_ERROR, "Invalid input to function.");
    *pdwError = HESTORIL_ERR_INVALID_INPUT;
    return false;
  }
  if (!FreeStructure(pFilter, dwModuleId, &pRecord)) {
    DBLOG(DBLOG_ERROR, "FreeStructure() failed.");
    return false;
  }
  return true;
}

}  // namespace

// Each of the three exports nests AdminExport inside RunExport, so the frame with the entry log
// and preset runs inside an outer guard named after the export.
bool WINAPI DBGetACAdminSetting(DWORD dwModuleId, HESTORIL_FILTER* pcFilter, BYTE bSubType,
                                void** ppOut, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    return AdminExport(site, pdwError, [&] {
      return ReadSetting(dwModuleId, pcFilter, bSubType, ppOut, pdwError);
    });
  });
}

bool WINAPI DBSetACAdminSetting(DWORD dwModuleId, HESTORIL_FILTER* pcFilter, void* pRecord,
                                DWORD dwSubType, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    return AdminExport(site, pdwError, [&] {
      return WriteSetting(dwModuleId, pcFilter, pRecord, dwSubType, pdwError);
    });
  });
}

bool WINAPI DBFreeACAdminSetting(DWORD dwModuleId, HESTORIL_FILTER* pcFilter, void* pRecord,
                                 DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    return AdminExport(site, pdwError,
                       [&] { return FreeSetting(dwModuleId, pcFilter, pRecord, pdwError); });
  });
}
