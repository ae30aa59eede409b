// Security attributes that grant the Everyone group (the World SID,
// S-1-1-0) one access mask on a named kernel object, so that the service
// and the web-console programs, running under different accounts, can all
// open the events and mutexes they share.
//
// The security functions are taken from "advapi32.dll", loaded by name while
// the attributes are built, so no library needs a static import of them.
// The object is meant to live on the stack of the code that creates one
// named object; the attributes may be released as soon as that object exists.
#ifndef ORV_COMMON_WORLD_ACCESS_H
#define ORV_COMMON_WORLD_ACCESS_H

#include <platform/win32.h>

class CWorldAccessSecurityAttributes {
 public:
  CWorldAccessSecurityAttributes() { Init(); }
  ~CWorldAccessSecurityAttributes() { Release(); }
  CWorldAccessSecurityAttributes(const CWorldAccessSecurityAttributes&) = delete;
  CWorldAccessSecurityAttributes& operator=(const CWorldAccessSecurityAttributes&) = delete;

  // Clears every field and the built flag (frees nothing).
  void Init();

  // Builds the attributes and copies them into *pSa. On failure *pSa is left
  // cleared (no descriptor: the object gets the creator's default security)
  // and this object holds nothing. Does not set the built flag.
  bool Create(SECURITY_ATTRIBUTES* pSa, DWORD dwAccess);
  // Create, and on success marks the attributes as built.
  bool CreateAndMark(SECURITY_ATTRIBUTES* pSa, DWORD dwAccess);

  // Frees whatever is held and clears it (the built flag too), so a second
  // call frees nothing. Always true.
  bool Release();
  // True with nothing done when not built; else Release and clear the flag.
  bool ReleaseIfBuilt();
  // As ReleaseIfBuilt, but false when there was nothing built to release.
  bool ReleaseIfMarked();

  // Copies the built attributes; false when not built or pSa is null.
  bool GetAttributes(SECURITY_ATTRIBUTES* pSa) const;
  // The built attributes again (*pbExisted = 1), or CreateAndMark
  // (*pbExisted = 0). False for a null pSa.
  bool GetOrCreate(SECURITY_ATTRIBUTES* pSa, DWORD dwAccess, BYTE* pbExisted = nullptr);

 private:
  typedef PVOID(WINAPI* FreeSidFn)(PSID);

  bool Build(DWORD dwAccess);
  void FreeModule();

  PSID m_pWorldSid;
  PACL m_pAcl;
  HMODULE m_hAdvapi;
  FreeSidFn m_pfnFreeSid;
  PSECURITY_DESCRIPTOR m_pSecurityDescriptor;
  SECURITY_ATTRIBUTES m_sa;
  bool m_bBuilt;
};

#endif
