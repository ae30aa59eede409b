// The custom-application exports of the catalogue (63, 287), the update-URL
// stubs (66 to 69) and the releases (70, 126).
#include <new>
#include <string>
#include <vector>

#include "internal/internal.h"
#include "polsett/catalogues/customapp.h"
#include "polsett/devices/device_records.h"
#include "polsett/firewall/firewall_records.h"
#include "shared/dblog.h"
#include "shared/dbscope.h"
#include "shared/exportentry.h"
#include "shared/exportguard.h"
#include "polsett/polsett.h"

namespace {

// The checks of an update-URL stub.
bool UpdateUrlStub(const mirelund_log::Site& site, bool bArgsPresent, DWORD* pdwError) {
  // The opening is built at compile time; Joint and EndLine("Exit") belong to this one check,
  // shared by all four update-URL stubs.
  constexpr exportentry::ExportOpening kOpening =
      exportentry::kOpening.Joint()
          .Missing("NULL parameter", exportentry::kKeepError)
          .EndLine("Exit");
  // Succeed runs only after the opening accepted the arguments, because && short-circuits; that
  // gives the stubs their TRUE with code 0.
  return exportentry::Open(site, pdwError, bArgsPresent, kOpening) &&
         exportentry::Succeed(site, pdwError);
}

// Releases a record of the kind dwType names (the default: raw memory).
void FreeOfType(void* pMemory, DWORD dwType) {
  // The type codes must match those documented for FreePointerEx; each case deletes through the
  // exact type, so its destructor frees the elements it owns.
  switch (dwType) {
    case 0:
      delete static_cast<std::vector<CUSTOM_APP_ENTRY>*>(pMemory);
      break;
    case 1:
      delete static_cast<DC_GLOBAL_DEVICE_LIST*>(pMemory);
      break;
    case 2:
      delete static_cast<DC_DEVTYPE_DEVICE_LIST*>(pMemory);
      break;
    case 3:
      delete static_cast<DC_COMPUTER_DEVICE_LIST*>(pMemory);
      break;
    case 4:
      delete static_cast<std::vector<FIREWALL_EXCEPTION>*>(pMemory);
      break;
    case 5:
      delete static_cast<std::vector<std::string>*>(pMemory);
      break;
    // An unknown code frees the block without running any destructor.
    default:
      ::operator delete(pMemory);
      break;
  }
}

}  // namespace

bool WINAPI DBAddCustomApplication(const CUSTOMIZED_APPLICATION* pApp, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    // Only the record pointer is checked here; a null pdwError is handled by the opening itself.
    if (!exportentry::Open(site, pdwError, {pApp},
                           exportentry::kOpening.Missing("Invalid parameters received.")))
      return false;
    // The add runs on the shared connection that OpenDatabase prepares, so the open must succeed
    // first.
    if (!OpenDatabase(pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "OpenDatabase failed.");
      return false;
    }
    if (!AddCustomApplication(pApp, pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "AddCustomApplication failed.");
      return false;
    }
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return true;
  });
}

bool WINAPI DBGetGlobalCustomAppCtrlData(std::vector<CUSTOMIZED_APPLICATION>* pvtApps,
                                         DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    if (!exportentry::Open(site, pdwError, {pvtApps},
                           exportentry::kOpening.Missing("Invalid parameters received.")))
      return false;
    // CSqliteFile opens a connection of its own for this read and passes it to
    // GetGlobalCustomAppCtrlData through get(); it is not the shared connection.
    dbscope::CSqliteFile file;
    if (!file.Open(DB_TYPE_RIZUVU, pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "OpenDatabase failed.");
      return false;
    }
    if (!GetGlobalCustomAppCtrlData(file.get(), pvtApps, pdwError)) {
      DBLOG_AS(site, DBLOG_ERROR, "GetGlobalCustomAppCtrlData failed.");
      return false;
    }
    DBLOG_AS(site, DBLOG_INFO, "Exit.");
    return true;
  });
}

bool WINAPI GetUpdateURL(void* pData, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  // Only GetUpdateURL checks its data pointer; the other stubs pass true because they never look
  // at their data.
  return RunExport({__func__}, pdwError, [&] { return UpdateUrlStub(site, pData != nullptr, pdwError); });
}

bool WINAPI AddUpdateURL(void* /*pData*/, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] { return UpdateUrlStub(site, true, pdwError); });
}

bool WINAPI EditUpdateURL(void* /*pOldData*/, void* /*pNewData*/, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] { return UpdateUrlStub(site, true, pdwError); });
}

bool WINAPI DeleteUpdateURL(void* /*pData*/, DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] { return UpdateUrlStub(site, true, pdwError); });
}

void WINAPI FreePointer(void** ppMemory) {
  RunExport({__func__}, nullptr, [&] {
    // Both the outer and the inner pointer are tested, so FreePointer(nullptr) and a pointer
    // already cleared are both no-ops; clearing *ppMemory afterwards keeps a second call from
    // freeing the block twice.
    if (ppMemory == nullptr || *ppMemory == nullptr) return;
    ::operator delete(*ppMemory);
    *ppMemory = nullptr;
  });
}

void WINAPI FreePointerEx(void* pMemory, DWORD dwType) {
  // A release must not throw across the boundary; the log line is all that
  // could, and losing it loses nothing else.
  const mirelund_log::Site site = DBLOG_HERE;
  RunExport({__func__}, nullptr, [&] {
    DBLOG_AS(site, DBLOG_INFO, "Entry.");
    if (pMemory == nullptr) {
      DBLOG_AS(site, DBLOG_ERROR, "NULL parameters.");
      return;
    }
    // A null pointer returns before this call, so FreeOfType never sees null; dwType alone decides
    // how the memory is released.
    FreeOfType(pMemory, dwType);
    DBLOG_AS(site, DBLOG_INFO, "End.");
  });
}
