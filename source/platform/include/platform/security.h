// Security identifiers, access-control lists and security descriptors, in
// the binary layouts Windows documents, enough to build and inspect the
// "grant one SID an access mask" descriptor that named objects are created
// with. These functions are also reachable by name through the built-in
// module "advapi32.dll" (LoadLibraryW + GetProcAddress, modules.h).
//
// The descriptor is the absolute form: its size on this 64-bit host is
// SECURITY_DESCRIPTOR_MIN_LENGTH (40 bytes), not the 20 of a 32-bit one.
#ifndef ORV_PLATFORM_SECURITY_H
#define ORV_PLATFORM_SECURITY_H

#include "platform/types.h"

#pragma pack(push, 1)
typedef struct _SID_IDENTIFIER_AUTHORITY {
  BYTE Value[6];
} SID_IDENTIFIER_AUTHORITY, *PSID_IDENTIFIER_AUTHORITY;
#pragma pack(pop)

// A SID: revision 1, n sub-authorities; GetLengthSid = 8 + 4 * n.
typedef struct _SID {
  BYTE Revision;
  BYTE SubAuthorityCount;
  SID_IDENTIFIER_AUTHORITY IdentifierAuthority;
  DWORD SubAuthority[1];
} SID;

// An ACL header followed by AceCount entries; AclSize covers all of it.
typedef struct _ACL {
  BYTE AclRevision;
  BYTE Sbz1;
  WORD AclSize;
  WORD AceCount;
  WORD Sbz2;
} ACL;

typedef struct _ACE_HEADER {
  BYTE AceType;
  BYTE AceFlags;  // inheritance flags
  WORD AceSize;
} ACE_HEADER, *PACE_HEADER;

// The SID starts at SidStart and runs to the end of the entry.
typedef struct _ACCESS_ALLOWED_ACE {
  ACE_HEADER Header;
  ACCESS_MASK Mask;
  DWORD SidStart;
} ACCESS_ALLOWED_ACE, *PACCESS_ALLOWED_ACE;

typedef WORD SECURITY_DESCRIPTOR_CONTROL;
typedef struct _SECURITY_DESCRIPTOR {
  BYTE Revision;
  BYTE Sbz1;
  SECURITY_DESCRIPTOR_CONTROL Control;
  PSID Owner;
  PSID Group;
  PACL Sacl;
  PACL Dacl;
} SECURITY_DESCRIPTOR, *PISECURITY_DESCRIPTOR;

static_assert(sizeof(SID_IDENTIFIER_AUTHORITY) == 6, "authority");
static_assert(sizeof(SID) == 12, "SID with one sub-authority");
static_assert(sizeof(ACL) == 8, "ACL header");
static_assert(sizeof(ACE_HEADER) == 4, "ACE header");
static_assert(sizeof(ACCESS_ALLOWED_ACE) == 12, "allowed ACE");

#define SECURITY_DESCRIPTOR_MIN_LENGTH (sizeof(SECURITY_DESCRIPTOR))
#define SECURITY_DESCRIPTOR_REVISION 1u
#define SID_REVISION 1u
#define ACL_REVISION 2u
#define SE_DACL_PRESENT 0x0004u
#define SE_DACL_DEFAULTED 0x0008u

#define SECURITY_NULL_SID_AUTHORITY {{0, 0, 0, 0, 0, 0}}
#define SECURITY_WORLD_SID_AUTHORITY {{0, 0, 0, 0, 0, 1}}
#define SECURITY_LOCAL_SID_AUTHORITY {{0, 0, 0, 0, 0, 2}}
#define SECURITY_NT_AUTHORITY {{0, 0, 0, 0, 0, 5}}
#define SECURITY_WORLD_RID 0x00000000u

#define ACCESS_ALLOWED_ACE_TYPE 0x0
#define ACCESS_DENIED_ACE_TYPE 0x1

// Inheritance flags of an entry.
#define NO_INHERITANCE 0x0u
#define OBJECT_INHERIT_ACE 0x1u
#define CONTAINER_INHERIT_ACE 0x2u
#define NO_PROPAGATE_INHERIT_ACE 0x4u
#define INHERIT_ONLY_ACE 0x8u
#define SUB_OBJECTS_ONLY_INHERIT 0x1u
#define SUB_CONTAINERS_ONLY_INHERIT 0x2u
#define SUB_CONTAINERS_AND_OBJECTS_INHERIT 0x3u

typedef enum _ACCESS_MODE {
  NOT_USED_ACCESS = 0,
  GRANT_ACCESS,
  SET_ACCESS,
  DENY_ACCESS,
  REVOKE_ACCESS,
  SET_AUDIT_SUCCESS,
  SET_AUDIT_FAILURE
} ACCESS_MODE;

typedef enum _MULTIPLE_TRUSTEE_OPERATION {
  NO_MULTIPLE_TRUSTEE,
  TRUSTEE_IS_IMPERSONATE
} MULTIPLE_TRUSTEE_OPERATION;

typedef enum _TRUSTEE_FORM {
  TRUSTEE_IS_SID = 0,
  TRUSTEE_IS_NAME,
  TRUSTEE_BAD_FORM,
  TRUSTEE_IS_OBJECTS_AND_SID,
  TRUSTEE_IS_OBJECTS_AND_NAME
} TRUSTEE_FORM;

typedef enum _TRUSTEE_TYPE {
  TRUSTEE_IS_UNKNOWN = 0,
  TRUSTEE_IS_USER,
  TRUSTEE_IS_GROUP,
  TRUSTEE_IS_DOMAIN,
  TRUSTEE_IS_ALIAS,
  TRUSTEE_IS_WELL_KNOWN_GROUP,
  TRUSTEE_IS_DELETED,
  TRUSTEE_IS_INVALID,
  TRUSTEE_IS_COMPUTER
} TRUSTEE_TYPE;

// Only TrusteeForm TRUSTEE_IS_SID is supported: ptstrName holds the PSID.
typedef struct _TRUSTEE_W {
  struct _TRUSTEE_W* pMultipleTrustee;
  MULTIPLE_TRUSTEE_OPERATION MultipleTrusteeOperation;
  TRUSTEE_FORM TrusteeForm;
  TRUSTEE_TYPE TrusteeType;
  LPWSTR ptstrName;
} TRUSTEE_W, *PTRUSTEE_W;

typedef struct _EXPLICIT_ACCESS_W {
  DWORD grfAccessPermissions;
  ACCESS_MODE grfAccessMode;
  DWORD grfInheritance;
  TRUSTEE_W Trustee;
} EXPLICIT_ACCESS_W, *PEXPLICIT_ACCESS_W;

#define LMEM_FIXED 0x0000u
#define LMEM_ZEROINIT 0x0040u
#define LPTR (LMEM_FIXED | LMEM_ZEROINIT)

extern "C" {

// Memory the security functions hand out is freed with LocalFree, which
// returns NULL on success.
PLATFORM_API HLOCAL LocalAlloc(UINT flags, SIZE_T bytes);
PLATFORM_API HLOCAL LocalFree(HLOCAL mem);

PLATFORM_API BOOL AllocateAndInitializeSid(PSID_IDENTIFIER_AUTHORITY authority, BYTE count,
                                           DWORD s0, DWORD s1, DWORD s2, DWORD s3, DWORD s4,
                                           DWORD s5, DWORD s6, DWORD s7, PSID* sid);
PLATFORM_API PVOID FreeSid(PSID sid);  // NULL on success
PLATFORM_API BOOL IsValidSid(PSID sid);
PLATFORM_API DWORD GetLengthSid(PSID sid);
PLATFORM_API BOOL EqualSid(PSID a, PSID b);

// Builds a new ACL (LocalFree it) from oldAcl's entries and the given ones.
// GRANT_ACCESS and SET_ACCESS make access-allowed entries (SET_ACCESS first
// removes the trustee's entries), DENY_ACCESS access-denied entries,
// REVOKE_ACCESS removes the trustee's entries. Returns an error code.
PLATFORM_API DWORD SetEntriesInAclW(ULONG count, PEXPLICIT_ACCESS_W entries, PACL oldAcl,
                                    PACL* newAcl);
PLATFORM_API BOOL GetAce(PACL acl, DWORD index, LPVOID* ace);

PLATFORM_API BOOL InitializeSecurityDescriptor(PSECURITY_DESCRIPTOR sd, DWORD revision);
PLATFORM_API BOOL SetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, BOOL present, PACL dacl,
                                            BOOL defaulted);
PLATFORM_API BOOL GetSecurityDescriptorDacl(PSECURITY_DESCRIPTOR sd, LPBOOL present,
                                            PACL* dacl, LPBOOL defaulted);

}  // extern "C"

namespace plat {

// True when the descriptor lets every local user at the object: its DACL is
// null, or it holds an access-allowed entry for the World SID. A null
// descriptor (the creator's default security) gives false.
PLATFORM_API bool GrantsWorldAccess(PSECURITY_DESCRIPTOR sd);

}  // namespace plat

#endif
