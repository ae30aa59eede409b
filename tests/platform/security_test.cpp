// Security descriptors built the way the world-access attributes build
// them, through "advapi32.dll" loaded by name, and what they grant.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/win32.h"
#include "test_dir.h"

namespace {

using AllocSidFn = BOOL (*)(PSID_IDENTIFIER_AUTHORITY, BYTE, DWORD, DWORD, DWORD, DWORD, DWORD,
                            DWORD, DWORD, DWORD, PSID*);
using SetEntriesFn = DWORD (*)(ULONG, PEXPLICIT_ACCESS_W, PACL, PACL*);
using InitSdFn = BOOL (*)(PSECURITY_DESCRIPTOR, DWORD);
using SetDaclFn = BOOL (*)(PSECURITY_DESCRIPTOR, BOOL, PACL, BOOL);
using FreeSidFn = PVOID (*)(PSID);

// A descriptor granting Everyone `access`, owned by the test.
class WorldDescriptor {
 public:
  // Loads advapi32.dll by name and looks up five functions. It then builds a world SID, a
  // one-entry ACL that sets `access` for that SID with inheritance by child containers and
  // objects, and a descriptor carrying that ACL as its DACL. Each failing step returns early and
  // leaves ok_ false; whatever was already built is left for the destructor.
  explicit WorldDescriptor(DWORD access) {
    advapi_.reset(LoadLibraryW(u"advapi32.dll"));
    auto allocSid = reinterpret_cast<AllocSidFn>(GetProcAddress(advapi_.get(), "AllocateAndInitializeSid"));
    auto setEntries = reinterpret_cast<SetEntriesFn>(GetProcAddress(advapi_.get(), "SetEntriesInAclW"));
    auto initSd = reinterpret_cast<InitSdFn>(GetProcAddress(advapi_.get(), "InitializeSecurityDescriptor"));
    auto setDacl = reinterpret_cast<SetDaclFn>(GetProcAddress(advapi_.get(), "SetSecurityDescriptorDacl"));
    freeSid_ = reinterpret_cast<FreeSidFn>(GetProcAddress(advapi_.get(), "FreeSid"));
    if (!allocSid || !setEntries || !initSd || !setDacl || !freeSid_) return;
    SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
    // sid_ is assigned only after every function, freeSid_ included, was found, so the destructor
    // never calls through a null freeSid_.
    if (!allocSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0, &sid_)) return;
    EXPLICIT_ACCESS_W ea = {};
    ea.grfAccessPermissions = access;
    ea.grfAccessMode = SET_ACCESS;
    ea.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    ea.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    ea.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    ea.Trustee.ptstrName = static_cast<LPWSTR>(sid_);
    if (setEntries(1, &ea, nullptr, &acl_) != ERROR_SUCCESS) return;
    sd_ = LocalAlloc(LPTR, SECURITY_DESCRIPTOR_MIN_LENGTH);
    if (!sd_ || !initSd(sd_, SECURITY_DESCRIPTOR_REVISION) || !setDacl(sd_, TRUE, acl_, FALSE)) return;
    sa_ = {sizeof(SECURITY_ATTRIBUTES), sd_, FALSE};
    ok_ = true;
  }
  // Frees whatever the constructor got to: the SID through the library's FreeSid, and the ACL and
  // descriptor through LocalFree.
  ~WorldDescriptor() {
    if (sid_) freeSid_(sid_);
    LocalFree(acl_);
    LocalFree(sd_);
  }
  bool ok() const { return ok_; }
  PACL acl() const { return acl_; }
  // sa_ points at sd_, so these attributes are valid only while this object lives. They are not
  // inheritable.
  LPSECURITY_ATTRIBUTES attributes() { return &sa_; }

 private:
  // The module stays loaded for the object's whole life, so freeSid_ can still be called from the
  // destructor.
  plat::UniqueModule advapi_;
  FreeSidFn freeSid_ = nullptr;
  PSID sid_ = nullptr;
  PACL acl_ = nullptr;
  PSECURITY_DESCRIPTOR sd_ = nullptr;
  SECURITY_ATTRIBUTES sa_ = {};
  bool ok_ = false;
};

// The DACL must be the ACL that was built, present and not defaulted, holding a single allow
// entry. That entry has both inherit flags, the requested mask and the world SID, and the platform
// must judge the descriptor as granting world access.
TEST(WorldDescriptor, HoldsOneAllowedEntryForEveryone) {
  WorldDescriptor wd(EVENT_ALL_ACCESS);
  ASSERT_TRUE(wd.ok());
  BOOL present = FALSE, defaulted = TRUE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(wd.attributes()->lpSecurityDescriptor, &present, &dacl, &defaulted));
  EXPECT_TRUE(present);
  EXPECT_FALSE(defaulted);
  ASSERT_EQ(dacl, wd.acl());
  EXPECT_EQ(dacl->AclRevision, ACL_REVISION);
  ASSERT_EQ(dacl->AceCount, 1);
  // Expected size: the ACL header, plus the entry's 8 bytes before its SID (the ACE header and the
  // mask), plus the 12-byte SID.
  EXPECT_EQ(dacl->AclSize, sizeof(ACL) + 8 + 12);

  LPVOID raw = nullptr;
  ASSERT_TRUE(GetAce(dacl, 0, &raw));
  const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
  EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  EXPECT_EQ(ace->Header.AceFlags, OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE);
  EXPECT_EQ(ace->Mask, 0x1F0003u);
  const BYTE* sid = reinterpret_cast<const BYTE*>(&ace->SidStart);
  const BYTE worldSid[] = {1, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0};  // S-1-1-0
  EXPECT_EQ(std::memcmp(sid, worldSid, sizeof worldSid), 0);
  // Index 1 lies past the only entry, so GetAce fails.
  EXPECT_FALSE(GetAce(dacl, 1, &raw));
  EXPECT_TRUE(plat::GrantsWorldAccess(wd.attributes()->lpSecurityDescriptor));
}

// A second grant to the same SID merges into the one entry as the OR of both masks. A revoke
// leaves an empty ACL. A name-form trustee is refused with ERROR_INVALID_PARAMETER, and no ACL is
// handed back.
TEST(WorldDescriptor, EntriesMergeAndRevoke) {
  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID sid = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, 0, 0, 0, 0, 0, 0, 0, 0, &sid));
  // A SID with one sub-authority takes 12 bytes: 8 bytes of revision, count and authority, plus
  // one 4-byte sub-authority.
  EXPECT_EQ(GetLengthSid(sid), 12u);
  EXPLICIT_ACCESS_W ea = {};
  ea.grfAccessPermissions = SYNCHRONIZE;
  ea.grfAccessMode = GRANT_ACCESS;
  ea.Trustee.TrusteeForm = TRUSTEE_IS_SID;
  ea.Trustee.ptstrName = static_cast<LPWSTR>(sid);
  PACL one = nullptr, two = nullptr, none = nullptr;
  ASSERT_EQ(SetEntriesInAclW(1, &ea, nullptr, &one), ERROR_SUCCESS);
  ea.grfAccessPermissions = EVENT_MODIFY_STATE;
  ASSERT_EQ(SetEntriesInAclW(1, &ea, one, &two), ERROR_SUCCESS);
  ASSERT_EQ(two->AceCount, 1);
  LPVOID raw;
  ASSERT_TRUE(GetAce(two, 0, &raw));
  EXPECT_EQ(static_cast<ACCESS_ALLOWED_ACE*>(raw)->Mask, SYNCHRONIZE | EVENT_MODIFY_STATE);
  ea.grfAccessMode = REVOKE_ACCESS;
  ASSERT_EQ(SetEntriesInAclW(1, &ea, two, &none), ERROR_SUCCESS);
  EXPECT_EQ(none->AceCount, 0);

  ea.Trustee.TrusteeForm = TRUSTEE_IS_NAME;
  PACL refused = nullptr;
  EXPECT_EQ(SetEntriesInAclW(1, &ea, nullptr, &refused), ERROR_INVALID_PARAMETER);
  EXPECT_EQ(refused, nullptr);

  BYTE sdBytes[SECURITY_DESCRIPTOR_MIN_LENGTH];
  ASSERT_TRUE(InitializeSecurityDescriptor(sdBytes, SECURITY_DESCRIPTOR_REVISION));
  ASSERT_TRUE(SetSecurityDescriptorDacl(sdBytes, TRUE, none, FALSE));
  // An empty DACL and a null DACL mean opposite things, and a null descriptor grants nothing.
  EXPECT_FALSE(plat::GrantsWorldAccess(sdBytes));  // an empty DACL lets no one in
  ASSERT_TRUE(SetSecurityDescriptorDacl(sdBytes, TRUE, nullptr, FALSE));
  EXPECT_TRUE(plat::GrantsWorldAccess(sdBytes));   // a null DACL lets everyone in
  EXPECT_FALSE(plat::GrantsWorldAccess(nullptr));
  // Only SECURITY_DESCRIPTOR_REVISION is accepted as the revision.
  EXPECT_FALSE(InitializeSecurityDescriptor(sdBytes, 2));

  // one, two and none are three separate ACLs, and each is freed on its own.
  LocalFree(one);
  LocalFree(two);
  LocalFree(none);
  EXPECT_EQ(FreeSid(sid), nullptr);
}

// Named objects made with the World grant are open to every local user;
// without it only to their creator.
TEST(WorldDescriptor, DecidesWhoMayOpenANamedObject) {
  // Named objects live as files under ORV_RUNTIME_DIR, named by type and then the name without
  // "Global\". The world grant gives the file mode 0666; without it the mode is 0600.
  TestDir runtime;
  orvtest::ScopedEnv runtimeEnv("ORV_RUNTIME_DIR", runtime.Path());
  WorldDescriptor wd(MUTEX_ALL_ACCESS);
  ASSERT_TRUE(wd.ok());
  HANDLE shared = CreateMutexW(wd.attributes(), FALSE, u"Global\\Orv_Shared_Mutex");
  HANDLE own = CreateMutexW(nullptr, FALSE, u"Global\\Orv_Own_Mutex");
  ASSERT_NE(shared, nullptr);
  ASSERT_NE(own, nullptr);
  struct stat st;
  ASSERT_EQ(stat(runtime.Path("mutex.Orv_Shared_Mutex").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0666u);
  ASSERT_EQ(stat(runtime.Path("mutex.Orv_Own_Mutex").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  CloseHandle(shared);
  CloseHandle(own);
}

}  // namespace
