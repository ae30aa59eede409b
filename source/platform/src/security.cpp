/*
 * Implements Windows SID, ACL and security-descriptor calls in plain memory. SIDs come from calloc
 * and ACLs from LocalAlloc, and the caller frees them with FreeSid and LocalFree. SetEntriesInAclW
 * reads an old ACL into Entry records, applies each explicit-access request to that list, and
 * serialises the result with WriteAcl. GetAce locates entries by walking header sizes, and a
 * security descriptor keeps only its DACL pointer and control bits. GrantsWorldAccess reads a
 * descriptor back through the same calls to look for an allow entry for one fixed SID.
 */
#include "platform/security.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/misc.h"

namespace {

// Only these inheritance bits are copied into a new entry's flags; any other grfInheritance bits
// are dropped.
constexpr BYTE kInheritanceMask = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE |
                                  NO_PROPAGATE_INHERIT_ACE | INHERIT_ONLY_ACE;

const SID* AsSid(PSID p) { return static_cast<const SID*>(p); }

// One access-control entry of an ACL being built: its header fields, mask
// and SID bytes.
struct Entry {
  BYTE type;
  BYTE flags;
  ACCESS_MASK mask;
  // A copy of the SID bytes, so an entry stays valid after the ACL it was read from is freed.
  std::vector<BYTE> sid;
};

bool SameSid(const Entry& e, PSID sid) {
  // A SID that fails IsValidSid has length 0 here, so it can only match an entry with no SID
  // bytes.
  return e.sid.size() == GetLengthSid(sid) && std::memcmp(e.sid.data(), sid, e.sid.size()) == 0;
}

bool ReadEntries(PACL acl, std::vector<Entry>& out) {
  // A null ACL reads as empty, so SetEntriesInAclW with no old ACL starts from nothing.
  if (!acl) return true;
  for (DWORD i = 0; i < acl->AceCount; ++i) {
    LPVOID raw;
    if (!GetAce(acl, i, &raw)) return false;
    const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
    const BYTE* sid = reinterpret_cast<const BYTE*>(&ace->SidStart);
    // Every entry is read through the ACCESS_ALLOWED_ACE layout whatever its type, and its SID
    // length is the ACE size minus the fixed part.
    const size_t sidBytes = ace->Header.AceSize - offsetof(ACCESS_ALLOWED_ACE, SidStart);
    out.push_back({ace->Header.AceType, ace->Header.AceFlags, ace->Mask,
                   std::vector<BYTE>(sid, sid + sidBytes)});
  }
  return true;
}

void RemoveTrustee(std::vector<Entry>& entries, PSID sid) {
  // Keeps order and drops every entry for the SID, allowed or denied.
  std::vector<Entry> kept;
  for (auto& e : entries) {
    if (!SameSid(e, sid)) kept.push_back(std::move(e));
  }
  entries.swap(kept);
}

Entry MakeEntry(BYTE type, const EXPLICIT_ACCESS_W& ea) {
  PSID sid = ea.Trustee.ptstrName;
  const BYTE* bytes = static_cast<const BYTE*>(sid);
  // The trustee name holds the SID pointer here because SetEntriesInAclW accepts only SID
  // trustees.
  return {type, static_cast<BYTE>(ea.grfInheritance & kInheritanceMask), ea.grfAccessPermissions,
          std::vector<BYTE>(bytes, bytes + GetLengthSid(sid))};
}

// Denied entries go before allowed ones (the canonical order).
void AddEntry(std::vector<Entry>& entries, Entry e) {
  if (e.type == ACCESS_DENIED_ACE_TYPE) {
    // Each deny goes to the front and is never merged, so a later deny ends up ahead of earlier
    // ones.
    entries.insert(entries.begin(), std::move(e));
    return;
  }
  for (auto& old : entries) {
    // An allow entry with the same type, flags and SID absorbs the new mask: granting read and
    // then write to one SID leaves a single entry with both bits.
    if (old.type == e.type && old.flags == e.flags && old.sid == e.sid) {
      old.mask |= e.mask;
      return;
    }
  }
  entries.push_back(std::move(e));
}

PACL WriteAcl(const std::vector<Entry>& entries) {
  size_t size = sizeof(ACL);
  for (const auto& e : entries) size += offsetof(ACCESS_ALLOWED_ACE, SidStart) + e.sid.size();
  // AclSize is a 16-bit field, so a list over 65535 bytes fails and SetEntriesInAclW reports
  // ERROR_NOT_ENOUGH_MEMORY.
  if (size > 0xFFFF) return nullptr;
  auto* acl = static_cast<PACL>(LocalAlloc(LPTR, size));
  if (!acl) return nullptr;
  acl->AclRevision = ACL_REVISION;
  acl->AclSize = static_cast<WORD>(size);
  acl->AceCount = static_cast<WORD>(entries.size());
  BYTE* at = reinterpret_cast<BYTE*>(acl) + sizeof(ACL);
  for (const auto& e : entries) {
    ACCESS_ALLOWED_ACE ace{};
    ace.Header.AceType = e.type;
    ace.Header.AceFlags = e.flags;
    ace.Header.AceSize = static_cast<WORD>(offsetof(ACCESS_ALLOWED_ACE, SidStart) + e.sid.size());
    ace.Mask = e.mask;
    // Only the fixed part is copied and the SID follows directly, so each entry takes exactly its
    // AceSize bytes and the walk in GetAce finds the next one.
    std::memcpy(at, &ace, offsetof(ACCESS_ALLOWED_ACE, SidStart));
    std::memcpy(at + offsetof(ACCESS_ALLOWED_ACE, SidStart), e.sid.data(), e.sid.size());
    at += ace.Header.AceSize;
  }
  return acl;
}

bool IsWorldSid(const BYTE* sid, size_t bytes) {
  static const BYTE kWorld[12] = {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};
  return bytes == sizeof kWorld && std::memcmp(sid, kWorld, sizeof kWorld) == 0;
}

}  // namespace

extern "C" {

HLOCAL LocalAlloc(UINT flags, SIZE_T bytes) {
  // A zero-byte request still gets one byte, so success never returns null; LMEM_ZEROINIT selects
  // calloc.
  void* p = (flags & LMEM_ZEROINIT) ? std::calloc(1, bytes ? bytes : 1) : std::malloc(bytes ? bytes : 1);
  if (!p) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return p;
}

HLOCAL LocalFree(HLOCAL mem) {
  // Returns null, the success result.
  std::free(mem);
  return nullptr;
}

BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count, DWORD s0, DWORD s1,
                              DWORD s2, DWORD s3, DWORD s4, DWORD s5, DWORD s6, DWORD s7,
                              PSID* sid) {
  // Eight sub-authority slots are passed, so the count must be 1 to 8; the SID takes 8 bytes plus
  // 4 per sub-authority, 16 bytes for a count of 2.
  if (!authority || !sid || count < 1 || count > 8) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  const DWORD subs[8] = {s0, s1, s2, s3, s4, s5, s6, s7};
  auto* out = static_cast<SID*>(std::calloc(1, 8 + 4 * size_t(count)));
  if (!out) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return FALSE;
  }
  out->Revision = SID_REVISION;
  out->SubAuthorityCount = count;
  out->IdentifierAuthority = *authority;
  std::memcpy(out->SubAuthority, subs, 4 * size_t(count));
  *sid = out;
  return TRUE;
}

PVOID FreeSid(PSID sid) {
  std::free(sid);
  return nullptr;
}

BOOL IsValidSid(PSID sid) {
  // Accepts up to 15 sub-authorities, more than AllocateAndInitializeSid creates, so SIDs built
  // elsewhere still pass.
  return sid && AsSid(sid)->Revision == SID_REVISION && AsSid(sid)->SubAuthorityCount <= 15;
}

DWORD GetLengthSid(PSID sid) { return IsValidSid(sid) ? 8 + 4 * AsSid(sid)->SubAuthorityCount : 0; }

BOOL EqualSid(PSID a, PSID b) {
  if (!IsValidSid(a) || !IsValidSid(b)) {
    SetLastError(ERROR_INVALID_SID);
    return FALSE;
  }
  // Equal only when the whole byte images match, revision and authority included.
  return GetLengthSid(a) == GetLengthSid(b) && std::memcmp(a, b, GetLengthSid(a)) == 0;
}

DWORD SetEntriesInAclW(ULONG count, PEXPLICIT_ACCESS_W entries, PACL oldAcl, PACL* newAcl) {
  if (!newAcl || (count > 0 && !entries)) return ERROR_INVALID_PARAMETER;
  *newAcl = nullptr;
  std::vector<Entry> list;
  if (!ReadEntries(oldAcl, list)) return ERROR_INVALID_ACL;
  for (ULONG i = 0; i < count; ++i) {
    const EXPLICIT_ACCESS_W& ea = entries[i];
    // Only single SID trustees are accepted; a name trustee or a multiple trustee fails the whole
    // call.
    if (ea.Trustee.TrusteeForm != TRUSTEE_IS_SID || ea.Trustee.pMultipleTrustee)
      return ERROR_INVALID_PARAMETER;
    PSID sid = ea.Trustee.ptstrName;
    if (!IsValidSid(sid)) return ERROR_INVALID_SID;
    switch (ea.grfAccessMode) {
      case GRANT_ACCESS:
        AddEntry(list, MakeEntry(ACCESS_ALLOWED_ACE_TYPE, ea));
        break;
      case SET_ACCESS:
        // SET_ACCESS removes every entry for the SID, deny entries too, before adding the allow
        // entry, so it replaces rather than adds to that SID's rights.
        RemoveTrustee(list, sid);
        AddEntry(list, MakeEntry(ACCESS_ALLOWED_ACE_TYPE, ea));
        break;
      case DENY_ACCESS:
        AddEntry(list, MakeEntry(ACCESS_DENIED_ACE_TYPE, ea));
        break;
      case REVOKE_ACCESS:
        // REVOKE_ACCESS removes every entry for the SID, including denies.
        RemoveTrustee(list, sid);
        break;
      case NOT_USED_ACCESS:
        break;
      default:
        // An unknown mode fails the call and no ACL is produced, even when earlier requests were
        // valid.
        return ERROR_INVALID_PARAMETER;
    }
  }
  *newAcl = WriteAcl(list);
  return *newAcl ? ERROR_SUCCESS : ERROR_NOT_ENOUGH_MEMORY;
}

BOOL GetAce(PACL acl, DWORD index, LPVOID* ace) {
  if (!acl || !ace || index >= acl->AceCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  BYTE* at = reinterpret_cast<BYTE*>(acl) + sizeof(ACL);
  BYTE* const end = reinterpret_cast<BYTE*>(acl) + acl->AclSize;
  // The walk follows each header's AceSize rather than the count alone; a header smaller than
  // itself or running past AclSize ends it with ERROR_INVALID_ACL.
  for (DWORD i = 0;; ++i) {
    if (at + sizeof(ACE_HEADER) > end) break;
    const auto* header = reinterpret_cast<const ACE_HEADER*>(at);
    if (header->AceSize < sizeof(ACE_HEADER) || at + header->AceSize > end) break;
    if (i == index) {
      *ace = at;
      return TRUE;
    }
    at += header->AceSize;
  }
  SetLastError(ERROR_INVALID_ACL);
  return FALSE;
}

BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR sd, DWORD revision) {
  if (!sd) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (revision != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(ERROR_UNKNOWN_REVISION);
    return FALSE;
  }
  auto* d = static_cast<SECURITY_DESCRIPTOR*>(sd);
  // Zeroing leaves no DACL and no control bits set.
  std::memset(d, 0, sizeof *d);
  d->Revision = SECURITY_DESCRIPTOR_REVISION;
  return TRUE;
}

BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, BOOL present, PACL dacl, BOOL defaulted) {
  auto* d = static_cast<SECURITY_DESCRIPTOR*>(sd);
  if (!d || d->Revision != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return FALSE;
  }
  // Both bits are cleared first, so present FALSE also clears the defaulted bit, and the dacl
  // argument is then ignored.
  d->Control &= static_cast<WORD>(~(SE_DACL_PRESENT | SE_DACL_DEFAULTED));
  if (present) {
    d->Control |= SE_DACL_PRESENT;
    if (defaulted) d->Control |= SE_DACL_DEFAULTED;
    d->Dacl = dacl;
  } else {
    d->Dacl = nullptr;
  }
  return TRUE;
}

BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, LPBOOL present, PACL* dacl,
                               LPBOOL defaulted) {
  const auto* d = static_cast<const SECURITY_DESCRIPTOR*>(sd);
  if (!d || !present || !dacl || !defaulted || d->Revision != SECURITY_DESCRIPTOR_REVISION) {
    SetLastError(ERROR_INVALID_SECURITY_DESCR);
    return FALSE;
  }
  *present = (d->Control & SE_DACL_PRESENT) ? TRUE : FALSE;
  *dacl = *present ? d->Dacl : nullptr;
  *defaulted = (d->Control & SE_DACL_DEFAULTED) ? TRUE : FALSE;
  return TRUE;
}

}  // extern "C"

namespace plat {

bool GrantsWorldAccess(PSECURITY_DESCRIPTOR sd) {
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  // A missing descriptor or a DACL marked not present counts as no access; a present but null DACL
  // counts as full access.
  if (!sd || !GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted) || !present) return false;
  if (!dacl) return true;  // a null DACL lets everyone in
  std::vector<Entry> entries;
  if (!ReadEntries(dacl, entries)) return false;
  for (const auto& e : entries) {
    // Only an allow entry with a non-zero mask for that SID counts, inherit-only entries included;
    // deny entries are not weighed against it.
    if (e.type == ACCESS_ALLOWED_ACE_TYPE && e.mask != 0 && IsWorldSid(e.sid.data(), e.sid.size()))
      return true;
  }
  return false;
}

}  // namespace plat
