/*
 * Binds GetACAdminSetting and FreeACAdminSetting by name and calls them with no filter.
 */
#include "lodestow_policy/adminlib.h"

CAdminSettingsLibrary::CAdminSettingsLibrary(CToolLog& log)
    : m_library(log, TOOLLOG_PROGRESS, u"hestoril.dll") {
  if (!m_library.Loaded()) return;
  m_pfnGet = m_library.Find<PfnGet>("GetACAdminSetting");
  // The release call is looked up only after the read call is found, so Bound needs both.
  if (m_pfnGet != nullptr) m_pfnFree = m_library.Find<PfnFree>("FreeACAdminSetting");
}

bool CAdminSettingsLibrary::Get(DWORD dwModuleId, BYTE bySubType, void** ppRecord,
                                DWORD* pdwError) {
  return m_pfnGet(dwModuleId, nullptr, bySubType, ppRecord, pdwError);
}

bool CAdminSettingsLibrary::Free(DWORD dwModuleId, void* pRecord) {
  DWORD dwError = 0;
  return m_pfnFree(dwModuleId, nullptr, pRecord, &dwError);
}
