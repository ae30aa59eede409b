// The administrator-settings library of the root folder ("hestoril.dll")
// with its read and release calls, bound by name for one export step.
#ifndef LODESTOW_ADMINLIB_H
#define LODESTOW_ADMINLIB_H

#include "acadmnst/records.h"
#include "lodestow_policy/rootlib.h"

class CAdminSettingsLibrary {
 public:
  // Failures are logged through the step's log at level 2.
  explicit CAdminSettingsLibrary(CToolLog& log);

  bool Bound() const { return m_pfnGet != nullptr && m_pfnFree != nullptr; }

  // The module's record (no filter); *pdwError gets the library's code.
  bool Get(DWORD dwModuleId, BYTE bySubType, void** ppRecord, DWORD* pdwError);
  // Releases a record of Get; false when the library refuses.
  bool Free(DWORD dwModuleId, void* pRecord);

 private:
  typedef bool(WINAPI* PfnGet)(DWORD, HESTORIL_FILTER*, BYTE, void**, DWORD*);
  typedef bool(WINAPI* PfnFree)(DWORD, HESTORIL_FILTER*, void*, DWORD*);

  CRootLibrary m_library;
  PfnGet m_pfnGet = nullptr;
  PfnFree m_pfnFree = nullptr;
};

// A record of the library, released at the end of the scope unless
// released before.
class CAdminRecord {
 public:
  CAdminRecord(CAdminSettingsLibrary& library, DWORD dwModuleId)
      : m_library(library), m_dwModuleId(dwModuleId) {}
  CAdminRecord(const CAdminRecord&) = delete;
  CAdminRecord& operator=(const CAdminRecord&) = delete;
  ~CAdminRecord() { Release(); }

  bool Read(BYTE bySubType, DWORD* pdwError) {
    return m_library.Get(m_dwModuleId, bySubType, &m_pRecord, pdwError);
  }
  template <typename Record>
  const Record* get() const {
    return static_cast<const Record*>(m_pRecord);
  }
  // False when the library refused to release it.
  bool Release() {
    if (m_pRecord == nullptr) return true;
    void* pRecord = m_pRecord;
    m_pRecord = nullptr;
    return m_library.Free(m_dwModuleId, pRecord);
  }

 private:
  CAdminSettingsLibrary& m_library;
  DWORD m_dwModuleId;
  void* m_pRecord = nullptr;
};

#endif
