// World-access security attributes over the security functions of
// "advapi32.dll", resolved by name at build time.
#include "common/world_access.h"

#include <cstring>

namespace {

// The signatures are those of the functions declared by the platform layer.
typedef decltype(&AllocateAndInitializeSid) AllocateAndInitializeSidFn;
typedef decltype(&SetEntriesInAclW) SetEntriesInAclWFn;
typedef decltype(&InitializeSecurityDescriptor) InitializeSecurityDescriptorFn;
typedef decltype(&SetSecurityDescriptorDacl) SetSecurityDescriptorDaclFn;

// GetProcAddress hands out a generic function pointer; going through
// void(*)() tells the compiler the change of type is meant.
template <typename Fn>
Fn Resolve(HMODULE module, const char* name) {
  return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

struct AdvapiFunctions {
  AllocateAndInitializeSidFn allocateSid = nullptr;
  SetEntriesInAclWFn setEntries = nullptr;
  InitializeSecurityDescriptorFn initDescriptor = nullptr;
  SetSecurityDescriptorDaclFn setDacl = nullptr;
  PVOID(WINAPI* freeSid)(PSID) = nullptr;

  // All five must resolve; otherwise Build fails before anything is allocated, and the caller's
  // Release frees the loaded module.
  bool ResolveAll(HMODULE module) {
    allocateSid = Resolve<AllocateAndInitializeSidFn>(module, "AllocateAndInitializeSid");
    setEntries = Resolve<SetEntriesInAclWFn>(module, "SetEntriesInAclW");
    initDescriptor = Resolve<InitializeSecurityDescriptorFn>(module, "InitializeSecurityDescriptor");
    setDacl = Resolve<SetSecurityDescriptorDaclFn>(module, "SetSecurityDescriptorDacl");
    freeSid = Resolve<PVOID(WINAPI*)(PSID)>(module, "FreeSid");
    return allocateSid && setEntries && initDescriptor && setDacl && freeSid;
  }
};

}  // namespace

void CWorldAccessSecurityAttributes::Init() {
  m_pWorldSid = nullptr;
  m_pAcl = nullptr;
  m_hAdvapi = nullptr;
  m_pfnFreeSid = nullptr;
  m_pSecurityDescriptor = nullptr;
  std::memset(&m_sa, 0, sizeof(m_sa));
  m_bBuilt = false;
}

bool CWorldAccessSecurityAttributes::Create(SECURITY_ATTRIBUTES* pSa, DWORD dwAccess) {
  if (pSa == nullptr) return false;
  // Attributes built earlier by this object are given back first, so a
  // second build does not leak the first.
  Release();
  // Cleared before building, so a caller that ignores a failure gets attributes with no
  // descriptor.
  std::memset(pSa, 0, sizeof(*pSa));
  if (!Build(dwAccess)) {
    // Build stops at its first failing step and leaves what it had allocated in the members; this
    // Release frees those and the module.
    Release();
    return false;
  }
  // Handles to the object are not inherited by child processes.
  m_sa.nLength = sizeof(SECURITY_ATTRIBUTES);
  m_sa.lpSecurityDescriptor = m_pSecurityDescriptor;
  m_sa.bInheritHandle = FALSE;
  *pSa = m_sa;
  return true;
}

bool CWorldAccessSecurityAttributes::Build(DWORD dwAccess) {
  // The module stays loaded while attributes are held, because m_pfnFreeSid points into it.
  m_hAdvapi = LoadLibraryW(u"advapi32.dll");
  if (m_hAdvapi == nullptr) return false;

  AdvapiFunctions fn;
  if (!fn.ResolveAll(m_hAdvapi)) return false;
  // Kept in a member because fn is local and Release needs FreeSid later.
  m_pfnFreeSid = fn.freeSid;

  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  // One subauthority, the world RID, forms S-1-1-0; the other seven slots are zero.
  if (!fn.allocateSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &m_pWorldSid)) {
    // Cleared so Release never passes an unset pointer to FreeSid.
    m_pWorldSid = nullptr;
    return false;
  }

  EXPLICIT_ACCESS_W entry;
  std::memset(&entry, 0, sizeof(entry));
  entry.grfAccessPermissions = dwAccess;
  entry.grfAccessMode = GRANT_ACCESS;
  entry.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
  entry.Trustee.pMultipleTrustee = nullptr;
  entry.Trustee.MultipleTrusteeOperation = NO_MULTIPLE_TRUSTEE;
  entry.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  entry.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
  // With TRUSTEE_IS_SID the name field carries the SID pointer, hence the cast.
  entry.Trustee.ptstrName = static_cast<LPWSTR>(m_pWorldSid);
  // A null old ACL makes the new ACL hold only this entry; Release gives it back with LocalFree.
  if (fn.setEntries(1, &entry, nullptr, &m_pAcl) != ERROR_SUCCESS) {
    m_pAcl = nullptr;
    return false;
  }

  // LPTR zero-fills the fixed block, which Release frees with LocalFree.
  m_pSecurityDescriptor = LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH);
  if (m_pSecurityDescriptor == nullptr) return false;
  if (!fn.initDescriptor(m_pSecurityDescriptor, SECURITY_DESCRIPTOR_REVISION)) return false;
  // TRUE marks the DACL as present; the last FALSE marks it as set explicitly rather than
  // defaulted.
  return fn.setDacl(m_pSecurityDescriptor, TRUE, m_pAcl, FALSE) != FALSE;
}

bool CWorldAccessSecurityAttributes::CreateAndMark(SECURITY_ATTRIBUTES* pSa, DWORD dwAccess) {
  if (!Create(pSa, dwAccess)) return false;
  // Only this path sets the flag, so GetAttributes and GetOrCreate treat attributes made by plain
  // Create as not built.
  m_bBuilt = true;
  return true;
}

bool CWorldAccessSecurityAttributes::Release() {
  // The SID is freed while the module that supplies FreeSid is still loaded; FreeModule comes
  // last.
  if (m_pWorldSid != nullptr && m_pfnFreeSid != nullptr) m_pfnFreeSid(m_pWorldSid);
  m_pWorldSid = nullptr;
  if (m_pAcl != nullptr) LocalFree(m_pAcl);
  m_pAcl = nullptr;
  if (m_pSecurityDescriptor != nullptr) LocalFree(m_pSecurityDescriptor);
  m_pSecurityDescriptor = nullptr;
  std::memset(&m_sa, 0, sizeof(m_sa));
  FreeModule();
  m_bBuilt = false;  // nothing is held any more
  return true;
}

void CWorldAccessSecurityAttributes::FreeModule() {
  if (m_hAdvapi != nullptr) FreeLibrary(m_hAdvapi);
  m_hAdvapi = nullptr;
  m_pfnFreeSid = nullptr;
}

bool CWorldAccessSecurityAttributes::ReleaseIfBuilt() {
  if (!m_bBuilt) return true;
  return Release();
}

bool CWorldAccessSecurityAttributes::ReleaseIfMarked() {
  // Differs from ReleaseIfBuilt only in reporting false when nothing was built: two calls in a row
  // give true, then false.
  if (!m_bBuilt) return false;
  return ReleaseIfBuilt();
}

bool CWorldAccessSecurityAttributes::GetAttributes(SECURITY_ATTRIBUTES* pSa) const {
  if (!m_bBuilt || pSa == nullptr) return false;
  *pSa = m_sa;
  return true;
}

bool CWorldAccessSecurityAttributes::GetOrCreate(SECURITY_ATTRIBUTES* pSa, DWORD dwAccess,
                                                 BYTE* pbExisted) {
  if (pSa == nullptr) return false;
  // Attributes already built are returned as they are, and dwAccess is ignored.
  if (m_bBuilt) {
    *pSa = m_sa;
    if (pbExisted != nullptr) *pbExisted = 1;
    return true;
  }
  if (pbExisted != nullptr) *pbExisted = 0;
  return CreateAndMark(pSa, dwAccess);
}
