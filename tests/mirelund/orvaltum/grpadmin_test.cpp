// Group administrators and the association of groups with them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "orvaltum/orvaltum.h"
#include "orvaltum_env.h"

namespace orvaltum_test {
namespace {

// Builds a zeroed GA_SETTINGS. The guid is cut so that its last byte stays zero. At most 99 UTF-16
// units of the name are copied, so a 100-unit name field keeps a zero terminator; NameOf and the
// offset write further down both treat the field as 100 units.
GA_SETTINGS Settings(const char* guid, const std::u16string& name, uint64_t mask) {
  GA_SETTINGS s;
  std::memset(&s, 0, sizeof(s));
  std::strncpy(s.szGroupAdminGuid, guid, sizeof(s.szGroupAdminGuid) - 1);
  std::memcpy(s.wszGroupAdminName, name.data(), std::min<size_t>(name.size(), 99) * 2);
  s.ullFeaturesEnable = mask;
  return s;
}

GA_GROUP_INFO GroupInfo(const char* group, const char* admin) {
  GA_GROUP_INFO g;
  std::memset(&g, 0, sizeof(g));
  std::strncpy(g.szGroupGuid, group, sizeof(g.szGroupGuid) - 1);
  std::strncpy(g.szGroupAdminGuid, admin, sizeof(g.szGroupAdminGuid) - 1);
  return g;
}

// Copies the 200 bytes of a 100-unit name field into a 101-unit buffer whose last unit stays zero.
// A field filled to the end with no terminator therefore still converts, and the string ends at
// the first zero unit.
std::u16string NameOf(const void* field) {
  char16_t name[101] = {};
  std::memcpy(name, field, 200);
  return name;
}

class GroupAdminTest : public MySqlTest {
 protected:
  void Set(const GA_SETTINGS& s) {
    // 77 is a sentinel. A call that never writes the code leaves it in place, so the check below
    // tells a success that clears it to 0 apart from a call that ignores it.
    DWORD dwError = 77;
    // An ASSERT failure here returns only from this helper; the calling test goes on, with the
    // failure recorded.
    ASSERT_TRUE(DBSetGroupAdminSettings(&s, &dwError));
    EXPECT_EQ(dwError, 0u);
  }
  void Link(const char* group, const char* admin) {
    const GA_GROUP_INFO g = GroupInfo(group, admin);
    DWORD dwError = 77;
    ASSERT_TRUE(DBSetGAGroupInfo(&g, &dwError));
    EXPECT_EQ(dwError, 0u);
  }
  // EXPECT is used instead of ASSERT because ASSERT macros need a void function. The record is
  // copied before it goes back to DBFreeGroupAdminSettings, and a zeroed record is returned when
  // the call gives none.
  GA_SETTINGS Get(const char* guid) {
    GA_SETTINGS* p = nullptr;
    DWORD dwError = 77;
    EXPECT_TRUE(DBGetGroupAdminSettings(guid, &p, &dwError)) << dwError;
    GA_SETTINGS copy{};
    if (p != nullptr) {
      copy = *p;
      EXPECT_TRUE(DBFreeGroupAdminSettings(p));
    }
    return copy;
  }
  // The library owns the vector it hands out, so it is copied and then released with the matching
  // free call.
  std::vector<GA_GROUP_ASSOCIATION> Associations() {
    std::vector<GA_GROUP_ASSOCIATION>* p = nullptr;
    DWORD dwError = 77;
    EXPECT_TRUE(DBGetGroupAssociationInfoList(&p, &dwError)) << dwError;
    std::vector<GA_GROUP_ASSOCIATION> copy;
    if (p != nullptr) {
      copy = *p;
      EXPECT_TRUE(DBFreeGroupAssociationInfoList(p));
    }
    return copy;
  }
};

TEST_F(GroupAdminTest, SettingsAreUpsertedAndTheWholeMaskComesBack) {
  const uint64_t kHighMask = 0xF000000180000001ull;  // bits above 31 and bit 63
  Set(Settings("ga-1", u"Zo\u00eb's admin", 5));
  Set(Settings("ga-1", u"Zo\u00eb's admin", kHighMask));
  EXPECT_EQ(Count("select count(*) from ga_settings"), 1);
  // The column holds the whole unsigned value: 0xF000000000000000 is 17293822569102704640 and
  // 0x180000001 is 6442450945, which add up to this string. Nothing was cut to 32 bits or read as
  // signed.
  EXPECT_EQ(Value("select features_enable from ga_settings"), "17293822575545155585");
  GA_SETTINGS out = Get("ga-1");
  EXPECT_STREQ(out.szGroupAdminGuid, "ga-1");
  EXPECT_EQ(NameOf(out.wszGroupAdminName), u"Zo\u00eb's admin");
  EXPECT_EQ(out.ullFeaturesEnable, kHighMask);

  GA_SETTINGS* p = nullptr;
  DWORD dwError = 77;
  // Looks up by name instead of guid; the name with its non-ASCII letter must match what Set
  // stored.
  ASSERT_TRUE(DBGetGroupAdminSettingsFromGrpName(u"Zo\u00eb's admin", &p, &dwError));
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->szGroupAdminGuid, "ga-1");
  EXPECT_TRUE(DBFreeGroupAdminSettings(p));
}

TEST_F(GroupAdminTest, MissingAdministratorGives11) {
  // A non-null junk value, so the test sees that a failed lookup writes nullptr back instead of
  // leaving the pointer alone.
  GA_SETTINGS* p = reinterpret_cast<GA_SETTINGS*>(1);
  DWORD dwError = 77;
  EXPECT_FALSE(DBGetGroupAdminSettings("none", &p, &dwError));
  EXPECT_EQ(dwError, 11u);
  EXPECT_EQ(p, nullptr);
  EXPECT_FALSE(DBGetGroupAdminSettingsFromGrpName(u"none", &p, &dwError));
  EXPECT_EQ(dwError, 11u);
}

// Bravo is stored first, yet the test expects both ga-a entries first and ga-b last. The order of
// ga-a's own two groups is left open, hence the sort. An administrator with no group still gets
// one entry, with an empty group guid.
TEST_F(GroupAdminTest, AssociationListHasOneEntryPerAdministratorAndGroup) {
  Set(Settings("ga-b", u"Bravo", 1));
  Set(Settings("ga-a", u"Alpha", 2));
  Link("group-A", "ga-a");
  Link("group-B", "ga-a");
  const auto list = Associations();
  ASSERT_EQ(list.size(), 3u);
  std::vector<std::string> alphaGroups;
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_STREQ(list[i].szGroupAdminGuid, "ga-a");
    EXPECT_EQ(NameOf(list[i].wszGroupAdminName), u"Alpha");
    alphaGroups.push_back(list[i].szGroupGuid);
  }
  std::sort(alphaGroups.begin(), alphaGroups.end());
  EXPECT_EQ(alphaGroups, (std::vector<std::string>{"group-A", "group-B"}));
  EXPECT_STREQ(list[2].szGroupAdminGuid, "ga-b");
  EXPECT_STREQ(list[2].szGroupGuid, "");
  EXPECT_EQ(NameOf(list[2].wszGroupAdminName), u"Bravo");
}

TEST_F(GroupAdminTest, EmptyAssociationListGives11) {
  std::vector<GA_GROUP_ASSOCIATION>* p = nullptr;
  DWORD dwError = 77;
  EXPECT_FALSE(DBGetGroupAssociationInfoList(&p, &dwError));
  EXPECT_EQ(dwError, 11u);
  EXPECT_EQ(p, nullptr);
}

TEST_F(GroupAdminTest, LongNameIsCutInTheListAndEmptyInTheSettings) {
  const std::u16string longName(120, u'n');
  // The row goes straight into the table, past DBSetGroupAdminSettings, so the name can be longer
  // than the 99 units Settings would copy.
  db_.exec("insert into ga_settings (ga_guid, ga_name, features_enable) values ('ga-long', '" +
           std::string(120, 'n') + "', 3)");
  const auto list = Associations();
  ASSERT_EQ(list.size(), 1u);
  // The list keeps the first 99 of the 120 units. The settings read below gives an empty name for
  // the same row but still its mask.
  EXPECT_EQ(NameOf(list[0].wszGroupAdminName), longName.substr(0, 99));
  const GA_SETTINGS out = Get("ga-long");
  EXPECT_EQ(NameOf(out.wszGroupAdminName), u"");
  EXPECT_EQ(out.ullFeaturesEnable, 3u);

  // A name field without a terminator is written with its 100 characters.
  GA_SETTINGS full = Settings("ga-full", u"", 0);
  for (int i = 0; i < 100; ++i) {
    const char16_t c = u'f';
    // Writes 100 'f' units over the bytes from offset 40, where the test takes the name field to
    // start, overwriting the terminator Settings left. The stored value must then hold all 100
    // characters.
    std::memcpy(reinterpret_cast<char*>(&full) + 40 + i * 2, &c, 2);
  }
  Set(full);
  EXPECT_EQ(Value("select ga_name from ga_settings where ga_guid='ga-full'"),
            std::string(100, 'f'));
}

// The second argument of the get and delete calls picks the key. With 1 the string is a group
// guid, and with 0 it is an administrator guid, as the lookups and deletes below show.
TEST_F(GroupAdminTest, GroupInfoReplacesTheAdministratorAndDeletesByKind) {
  Link("group-A", "ga-1");
  Link("group-A", "ga-2");  // a group has one administrator
  Link("group-B", "ga-2");
  Link("group-C", "ga-3");
  // Linking group-A a second time replaced its row, so four links leave three rows.
  EXPECT_EQ(Count("select count(*) from group_info"), 3);

  GA_GROUP_INFO* p = nullptr;
  DWORD dwError = 77;
  ASSERT_TRUE(DBGetGAGroupInfo("group-A", 1, &p, &dwError));
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->szGroupGuid, "group-A");
  EXPECT_STREQ(p->szGroupAdminGuid, "ga-2");
  EXPECT_TRUE(DBFreeGAGroupInfo(p));
  p = nullptr;
  ASSERT_TRUE(DBGetGAGroupInfo("ga-3", 0, &p, &dwError));
  ASSERT_NE(p, nullptr);
  EXPECT_STREQ(p->szGroupGuid, "group-C");
  EXPECT_TRUE(DBFreeGAGroupInfo(p));
  p = nullptr;
  // ga-1 lost group-A to ga-2, so a lookup by ga-1 finds nothing, gives 11 and clears the pointer.
  EXPECT_FALSE(DBGetGAGroupInfo("ga-1", 0, &p, &dwError));
  EXPECT_EQ(dwError, 11u);
  EXPECT_EQ(p, nullptr);

  ASSERT_TRUE(DBDeleteGAGroupInfo("group-C", 1, &dwError));  // the one group
  EXPECT_EQ(Count("select count(*) from group_info"), 2);
  ASSERT_TRUE(DBDeleteGAGroupInfo("ga-2", 0, &dwError));  // every group of ga-2
  // After group-C is gone, both remaining rows belong to ga-2, so deleting by that administrator
  // empties the table.
  EXPECT_EQ(Count("select count(*) from group_info"), 0);
}

TEST_F(GroupAdminTest, DeletingSettingsKeepsTheAssociation) {
  Set(Settings("ga-1", u"One", 1));
  Link("group-A", "ga-1");
  DWORD dwError = 77;
  ASSERT_TRUE(DBDeleteGroupAdminSettings("ga-1", &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(Count("select count(*) from ga_settings"), 0);
  EXPECT_EQ(Count("select count(*) from group_info"), 1);
  EXPECT_TRUE(DBDeleteGroupAdminSettings("ga-1", &dwError));  // no row: still fine
}

TEST_F(GroupAdminTest, GroupIdIsFoundThroughNameAndGroupGuid) {
  db_.exec(
      "insert into groups (GroupId, ParentGrpId, PolicyId, GroupName, GroupGUID) values "
      "(70000, 0, 1, 'Sales', 'group-S')");
  Set(Settings("ga-1", u"Seller", 1));
  Set(Settings("ga-2", u"Lonely", 1));
  Link("group-S", "ga-1");
  Link("group-gone", "ga-2");
  WORD wGroupId = 0;
  DWORD dwError = 77;
  ASSERT_TRUE(DBGetGroupIDfromGAName(u"Seller", &wGroupId, &dwError));
  EXPECT_EQ(dwError, 0u);
  // The ID comes back as a 16-bit WORD, so 70000 arrives as 70000 - 65536 = 4464.
  EXPECT_EQ(wGroupId, 70000 & 0xFFFF);
  // Lonely's group guid has no row in groups, so the name resolves to nothing and the call gives
  // 11.
  EXPECT_FALSE(DBGetGroupIDfromGAName(u"Lonely", &wGroupId, &dwError));
  EXPECT_EQ(dwError, 11u);
}

TEST_F(GroupAdminTest, NullArgumentsAreRefused) {
  DWORD dwError = 77;
  // Each null required pointer is refused with code 1. The code is reset to 77 between calls so
  // that every check stands on its own.
  EXPECT_FALSE(DBSetGroupAdminSettings(nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 77;
  EXPECT_FALSE(DBSetGAGroupInfo(nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 77;
  EXPECT_FALSE(DBGetGAGroupInfo("g", 1, nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 77;
  EXPECT_FALSE(DBGetGroupIDfromGAName(u"x", nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  dwError = 77;
  EXPECT_FALSE(DBGetGroupAdminSettings(nullptr, nullptr, &dwError));
  EXPECT_EQ(dwError, 77u);  // refused before the code is touched
  // Each free call gives false on null.
  EXPECT_FALSE(DBFreeGroupAdminSettings(nullptr));
  EXPECT_FALSE(DBFreeGAGroupInfo(nullptr));
  EXPECT_FALSE(DBFreeGroupAssociationInfoList(nullptr));
}

}  // namespace
}  // namespace orvaltum_test
