// The shape of a module's record (one record, a list, or one of the two
// records that hold lists), and its allocation and release.
#include <new>
#include <vector>

#include "acadmnst/admin_store.h"
#include "shared/dblog.h"

namespace {

// Value-initialises T with new T{}, so every field of a plain record starts at zero and a list
// shape starts empty. A failed allocation throws std::bad_alloc, which AllocateStructure catches.
template <typename T>
void* NewRecord() {
  return new T{};
}

// A backup schedule without stored settings runs daily, once.
template <>
void* NewRecord<BACKUP_SCHEDULE_INFO>() {
  BACKUP_SCHEDULE_INFO* pRecord = new BACKUP_SCHEDULE_INFO{};
  // Only Day and Frequency are set; every other field keeps the zero from the value-initialisation
  // above.
  pRecord->Day = 1;
  pRecord->Frequency = 1;
  return pRecord;
}

// Casts back to the exact T that NewRecord<T> built, so a record is freed correctly only when the
// same RECORD_TYPE picks both functions. This is why FreeStructure must get the same filter and
// module id as the AllocateStructure that made the record.
template <typename T>
void DeleteRecord(void* pRecord) {
  delete static_cast<T*>(pRecord);
}

// Pairs the allocator and the deleter of one record shape. Its address also identifies the shape,
// which AllocateStructure compares against &kType<EVTNOTIF_SETTINGS>.
struct RECORD_TYPE {
  void* (*pfnNew)();
  void (*pfnDelete)(void*);
};

// One constexpr variable per T, so each shape has exactly one address that RecordTypeOf can return
// and callers can compare.
template <typename T>
constexpr RECORD_TYPE kType = {&NewRecord<T>, &DeleteRecord<T>};

// A pending-task read takes precedence over the one-user flag. A filter with PendingTask 1 gets a
// list even when HESTORIL_FILTER_ONE_USER is set.
bool ReadsPendingUsers(const HESTORIL_FILTER* pFilter) {
  return pFilter != nullptr && pFilter->PendingTask == 1;
}

// Example: Flags holds the one-user flag and PendingTask is 0, giving one WEBCON_USER_INFO. Either
// a null filter or PendingTask 1 gives a std::vector<WEBCON_USER_INFO>.
const RECORD_TYPE* UserRecordType(const HESTORIL_FILTER* pFilter) {
  if (!ReadsPendingUsers(pFilter) && IsOneUser(pFilter)) return &kType<WEBCON_USER_INFO>;
  return &kType<std::vector<WEBCON_USER_INFO>>;
}

// The type the reader of a module returns; nullptr for 17 and above 25.
const RECORD_TYPE* RecordTypeOf(const HESTORIL_FILTER* pFilter, DWORD dwModuleId) {
  // Each TYPE1/TYPE0 pair shares one record type. With a null filter, HasFilterFlag is false, so
  // the event-notification modules fall back to the list and the EVTNOTIF_SETTINGS shapes.
  switch (dwModuleId) {
    case HESTORIL_MODULE_ID_EVT_NOTIF_DB:
      return HasFilterFlag(pFilter, HESTORIL_FILTER_EVT_NOTIF_DB)
                 ? &kType<EVTNOTIF_DB_INFO>
                 : &kType<std::vector<EVTNOTIF_DB_INFO>>;
    case HESTORIL_MODULE_ID_EVT_NOTIF_SETTINGS:
      return HasFilterFlag(pFilter, HESTORIL_FILTER_EVT_NOTIF_CFG) ? &kType<EVTNOTIF_CFG_INFO>
                                                                    : &kType<EVTNOTIF_SETTINGS>;
    case HESTORIL_MODULE_ID_SMTP_SETTINGS: return &kType<SMTP_SETTINGS_INFO>;
    case HESTORIL_MODULE_ID_AC_REDIRECTION: return &kType<AC_REDIRECTION_INFO>;
    case HESTORIL_MODULE_ID_SMS_INFO: return &kType<SMS_INFO>;
    case HESTORIL_MODULE_ID_CLIENT_INSTALL: return &kType<CLIENT_INSTALL_INFO>;
    case HESTORIL_MODULE_ID_WEBCON_USERS: return UserRecordType(pFilter);
    case HESTORIL_MODULE_ID_WEBCON_GENERAL: return &kType<WEBCON_GENERAL_INFO>;
    case HESTORIL_MODULE_ID_CLACTION_VIRSCAN_TYPE1:
    case HESTORIL_MODULE_ID_CLACTION_VIRSCAN_TYPE0: return &kType<CLACTION_VIRSCAN_INFO>;
    case HESTORIL_MODULE_ID_CLACTION_TUNEUP_TYPE1:
    case HESTORIL_MODULE_ID_CLACTION_TUNEUP_TYPE0: return &kType<CLACTION_TUNEUP_INFO>;
    case HESTORIL_MODULE_ID_CLACTION_APPSCAN_TYPE1:
    case HESTORIL_MODULE_ID_CLACTION_APPSCAN_TYPE0: return &kType<CLACTION_APPSCAN_INFO>;
    case HESTORIL_MODULE_ID_CLACTION_VULSCAN_TYPE1:
    case HESTORIL_MODULE_ID_CLACTION_VULSCAN_TYPE0: return &kType<CLACTION_VULSCAN_INFO>;
    case HESTORIL_MODULE_ID_REPORT_SETTINGS: return &kType<REPORT_SETTINGS_INFO>;
    case HESTORIL_MODULE_ID_ASSET_MANAGEMENT: return &kType<ASSET_MANAGEMENT_INFO>;
    case HESTORIL_MODULE_ID_ASSET_ACCOUNTING_INFO: return &kType<ASSET_ACCOUNTING_INFO>;
    case HESTORIL_MODULE_ID_ORV_MESSENGER: return &kType<ORV_MESSENGER_INFO>;
    case HESTORIL_MODULE_ID_INACTIVE_CLIENT: return &kType<INACTIVE_CLIENT_INFO>;
    case HESTORIL_MODULE_ID_SERVER_INTERNET_SETTINGS: return &kType<SERVER_INTERNET_SETTINGS_INFO>;
    case HESTORIL_MODULE_ID_BACKUP_SCHEDULE: return &kType<BACKUP_SCHEDULE_INFO>;
    case HESTORIL_MODULE_ID_CLACTION_RW_BACKUP_TYPE1:
    case HESTORIL_MODULE_ID_CLACTION_RW_BACKUP_TYPE0: return &kType<CLACTION_RW_BACKUP_INFO>;
    default: return nullptr;
  }
}

// Runs the same tests in the same order as UserRecordType, so the log line names the shape that is
// actually allocated.
void LogUserShape(const HESTORIL_FILTER* pFilter) {
  if (ReadsPendingUsers(pFilter)) {
    DBLOG(DBLOG_DEBUG, "Allocating memory for list of user having pending task.");
  } else if (IsOneUser(pFilter)) {
    DBLOG(DBLOG_DEBUG, "Allocating memory for single user.");
  } else {
    DBLOG(DBLOG_DEBUG, "Allocating memory for multiple users.");
  }
}

}  // namespace

// Every bit of bFlag must be set. For example, Flags 0x03 passes with bFlag 0x01 but fails with
// 0x05. A null filter always fails.
bool HasFilterFlag(const HESTORIL_FILTER* pFilter, BYTE bFlag) {
  return pFilter != nullptr && (pFilter->Flags & bFlag) == bFlag;
}

bool IsOneUser(const HESTORIL_FILTER* pFilter) {
  return HasFilterFlag(pFilter, HESTORIL_FILTER_ONE_USER);
}

// *ppOut is left untouched when the module is unknown, when ppOut is null, or when the allocation
// throws. Only a successful allocation writes it.
bool AllocateStructure(void** ppOut, const HESTORIL_FILTER* pFilter, DWORD dwModuleId,
                       BYTE bSubType) {
  DBLOG(DBLOG_DEBUG, "Called...");
  const RECORD_TYPE* pType = RecordTypeOf(pFilter, dwModuleId);
  if (ppOut == nullptr || pType == nullptr) return false;
  if (dwModuleId == HESTORIL_MODULE_ID_WEBCON_USERS) LogUserShape(pFilter);
  try {
    *ppOut = pType->pfnNew();
  } catch (const std::bad_alloc&) {
    DBLOG(DBLOG_ERROR, "Memory allocation failed.");
    return false;
  }
  // Only the EVTNOTIF_SETTINGS shape uses bSubType, which becomes its PartsMask. For every other
  // shape bSubType is ignored.
  if (pType == &kType<EVTNOTIF_SETTINGS>)
    static_cast<EVTNOTIF_SETTINGS*>(*ppOut)->PartsMask = bSubType;
  DBLOG(DBLOG_DEBUG, "Success.");
  return true;
}

// The shape is derived again from the filter and module id rather than stored with the record, so
// both must match those used at allocation. A null record counts as success, and the pointer is
// nulled after deletion so a repeated call does nothing.
bool FreeStructure(const HESTORIL_FILTER* pFilter, DWORD dwModuleId, void** ppRecord) {
  const RECORD_TYPE* pType = RecordTypeOf(pFilter, dwModuleId);
  if (ppRecord == nullptr || pType == nullptr) return false;
  if (*ppRecord == nullptr) return true;
  pType->pfnDelete(*ppRecord);
  *ppRecord = nullptr;
  return true;
}
