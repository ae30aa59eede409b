// Stand-in for the server's outside administrator-settings library: its two
// calls take the arguments and give the records of the database library's
// administrator-settings exports, to which they forward.
#include <platform/win32.h>

#include "acadmnst/acadmnst.h"



ORV_EXPORT bool WINAPI GetACAdminSetting(DWORD dwModuleId, HESTORIL_FILTER* pcFilter,
                                         BYTE bSubType, void** ppOut, DWORD* pdwError) {
  return DBGetACAdminSetting(dwModuleId, pcFilter, bSubType, ppOut, pdwError);
}

ORV_EXPORT bool WINAPI FreeACAdminSetting(DWORD dwModuleId, HESTORIL_FILTER* pcFilter,
                                          void* pRecord, DWORD* pdwError) {
  return DBFreeACAdminSetting(dwModuleId, pcFilter, pRecord, pdwError);
}


