// CWorldAccessSecurityAttributes: the descriptor it builds, its release
// paths, and named objects made with it being open to every local user.
#include <common/world_access.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

namespace {

// The single entry of the descriptor's DACL, checked whole.
void ExpectWorldGrant(const SECURITY_ATTRIBUTES& sa, DWORD access) {
  // Checks the whole descriptor: attribute size, no handle inheritance, and a present,
  // non-defaulted DACL holding exactly one allow entry.
  ASSERT_NE(sa.lpSecurityDescriptor, nullptr);
  EXPECT_EQ(sa.nLength, sizeof(SECURITY_ATTRIBUTES));
  EXPECT_EQ(sa.bInheritHandle, FALSE);
  // Starting values are the opposite of those expected, so a call that leaves them unwritten fails
  // the checks.
  BOOL present = FALSE, defaulted = TRUE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(sa.lpSecurityDescriptor, &present, &dacl, &defaulted));
  EXPECT_TRUE(present);
  EXPECT_FALSE(defaulted);
  ASSERT_NE(dacl, nullptr);
  ASSERT_EQ(dacl->AceCount, 1);
  void* raw = nullptr;
  ASSERT_TRUE(GetAce(dacl, 0, &raw));
  auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(raw);
  EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
  EXPECT_EQ(ace->Header.AceFlags, SUB_CONTAINERS_AND_OBJECTS_INHERIT);
  EXPECT_EQ(ace->Mask, access);

  SID_IDENTIFIER_AUTHORITY world = SECURITY_WORLD_SID_AUTHORITY;
  PSID worldSid = nullptr;
  ASSERT_TRUE(AllocateAndInitializeSid(&world, 1, SECURITY_WORLD_RID, 0, 0, 0, 0, 0, 0, 0,
                                       &worldSid));
  // SidStart is where the SID begins inside the ACE; it must equal Everyone, the world authority
  // with the single SECURITY_WORLD_RID.
  EXPECT_TRUE(EqualSid(&ace->SidStart, worldSid));
  FreeSid(worldSid);
}

class WorldAccessTest : public ::testing::TestWithParam<DWORD> {};

TEST_P(WorldAccessTest, DaclHoldsOneWorldEntryWithTheMask) {
  CWorldAccessSecurityAttributes attributes;
  SECURITY_ATTRIBUTES sa;
  ASSERT_TRUE(attributes.CreateAndMark(&sa, GetParam()));
  ExpectWorldGrant(sa, GetParam());
  EXPECT_TRUE(plat::GrantsWorldAccess(sa.lpSecurityDescriptor));
  // After release nothing remains to hand out, so GetAttributes fails.
  EXPECT_TRUE(attributes.ReleaseIfBuilt());
  SECURITY_ATTRIBUTES again;
  EXPECT_FALSE(attributes.GetAttributes(&again));
}

INSTANTIATE_TEST_SUITE_P(Masks, WorldAccessTest,
                         ::testing::Values(EVENT_ALL_ACCESS, MUTEX_ALL_ACCESS, SYNCHRONIZE));

// Create builds attributes without marking them, so only Release, not ReleaseIfMarked, frees them.
// Release still returns true when nothing is left.
TEST(WorldAccessLifecycleTest, CreateAloneDoesNotMarkAndReleaseIsRepeatable) {
  CWorldAccessSecurityAttributes attributes;
  SECURITY_ATTRIBUTES sa;
  ASSERT_TRUE(attributes.Create(&sa, EVENT_ALL_ACCESS));
  SECURITY_ATTRIBUTES copy;
  EXPECT_FALSE(attributes.GetAttributes(&copy));  // not marked
  EXPECT_FALSE(attributes.ReleaseIfMarked());
  EXPECT_TRUE(attributes.Release());
  EXPECT_TRUE(attributes.Release());  // frees nothing twice
}

TEST(WorldAccessLifecycleTest, FailedCreateLeavesNothingToRelease) {
  CWorldAccessSecurityAttributes attributes;
  // A null output pointer fails both builds, and both release calls then still return true.
  EXPECT_FALSE(attributes.Create(nullptr, EVENT_ALL_ACCESS));
  EXPECT_FALSE(attributes.CreateAndMark(nullptr, EVENT_ALL_ACCESS));
  EXPECT_TRUE(attributes.ReleaseIfBuilt());
  EXPECT_TRUE(attributes.Release());
  SECURITY_ATTRIBUTES sa;
  EXPECT_FALSE(attributes.GetAttributes(&sa));
  EXPECT_FALSE(attributes.GetAttributes(nullptr));
}

TEST(WorldAccessLifecycleTest, GetOrCreateReturnsTheSameDescriptorAgain) {
  CWorldAccessSecurityAttributes attributes;
  SECURITY_ATTRIBUTES first, second;
  // Starting at 9 shows that each call writes the flag: 0 on the first build, 1 when the
  // descriptor already existed.
  BYTE existed = 9;
  EXPECT_FALSE(attributes.GetOrCreate(nullptr, MUTEX_ALL_ACCESS, &existed));
  ASSERT_TRUE(attributes.GetOrCreate(&first, MUTEX_ALL_ACCESS, &existed));
  EXPECT_EQ(existed, 0);
  ASSERT_TRUE(attributes.GetOrCreate(&second, MUTEX_ALL_ACCESS, &existed));
  EXPECT_EQ(existed, 1);
  EXPECT_EQ(second.lpSecurityDescriptor, first.lpSecurityDescriptor);
  EXPECT_TRUE(attributes.GetAttributes(&second));
  EXPECT_TRUE(attributes.ReleaseIfMarked());
}

// A second build on the same object gives back the first (no leak under
// LeakSanitizer) and the new attributes carry the new mask.
TEST(WorldAccessLifecycleTest, RebuildingReplacesTheEarlierAttributes) {
  CWorldAccessSecurityAttributes attributes;
  SECURITY_ATTRIBUTES sa;
  ASSERT_TRUE(attributes.CreateAndMark(&sa, EVENT_ALL_ACCESS));
  // The second build on the same object replaces the first, and `sa` now carries the mutex mask.
  ASSERT_TRUE(attributes.CreateAndMark(&sa, MUTEX_ALL_ACCESS));
  ExpectWorldGrant(sa, MUTEX_ALL_ACCESS);
}

mode_t ObjectFileMode(const std::string& kind, const std::string& name) {
  struct stat st;
  // Named objects are backed by a file in plat::RuntimeDir named "kind.name", without the
  // "Global\\" prefix. A missing file gives mode 0.
  std::string path = plat::RuntimeDir() + "/" + kind + "." + name;
  if (stat(path.c_str(), &st) != 0) return 0;
  return st.st_mode & 0777;
}

// Objects made with the attributes are open to every local user; without
// them they get the creator's default.
TEST(WorldAccessObjectTest, NamedObjectsMadeWithTheAttributesAreWorldWritable) {
  CWorldAccessSecurityAttributes attributes;
  SECURITY_ATTRIBUTES sa;
  ASSERT_TRUE(attributes.CreateAndMark(&sa, EVENT_ALL_ACCESS));
  plat::UniqueHandle shared(CreateEventW(&sa, TRUE, FALSE, u"Global\\WorldAccessShared"));
  plat::UniqueHandle mutex(CreateMutexW(&sa, FALSE, u"Global\\WorldAccessMutex"));
  // Freeing the attributes after creation leaves the objects' file modes as they were.
  attributes.ReleaseIfBuilt();  // the objects keep their access
  plat::UniqueHandle own(CreateEventW(nullptr, TRUE, FALSE, u"Global\\WorldAccessOwn"));
  ASSERT_TRUE(shared && mutex && own);
  EXPECT_EQ(ObjectFileMode("event", "WorldAccessShared"), 0666u);
  EXPECT_EQ(ObjectFileMode("mutex", "WorldAccessMutex"), 0666u);
  // The default-made event lacks at least one of the others' read and write bits.
  EXPECT_NE(ObjectFileMode("event", "WorldAccessOwn") & 0006u, 0006u);
}

}  // namespace
