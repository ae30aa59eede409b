// The catalogue lists by device type and by computer.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "devices_fixture.h"
#include "polsett/devices/devices.h"
#include "polsett/polsett.h"

namespace polsett_test {
namespace {

using Names = std::vector<std::string>;

class DeviceGroupsTest : public DevicesTest {
 protected:
  // Runs the catalogue list by computer through ListOk. The filter may be null.
  static ComputerListPtr ByComputer(const DC_DEVICE_FILTER* pFilter) {
    return ListOk(&GetGlobalDevicesByComputer, pFilter);
  }
  // Computer i ("PC-<i>", GUID "guid-<i>") with nDevices devices.
  void AddComputer(int nComputer, int nDevices, int nFirstId, int nStatus = 1) {
    // Names count down from nDevices as ids count up, so a list sorted by name reverses the
    // insertion order. Computer numbers below 10 get a leading zero, so names sort in number order
    // as text.
    for (int i = 0; i < nDevices; ++i) {
      // Stored in reverse name order.
      AddDevice({nFirstId + i, "dev" + std::to_string(nDevices - i), 14,
                 "PC-" + std::string(nComputer < 10 ? "0" : "") + std::to_string(nComputer),
                 "guid-" + std::to_string(nComputer), nStatus});
    }
  }
  static Names Computers(const DC_COMPUTER_DEVICE_LIST& list) {
    Names vt;
    for (const DC_COMPUTER_DEVICES& g : list.vtDevices) vt.push_back(g.ComputerName);
    return vt;
  }
  static Names DeviceNames(const DC_COMPUTER_DEVICES& group) {
    Names vt;
    for (const DC_COMPUTER_DEVICE_INFO& d : group.vtDevices) vt.push_back(d.DeviceName);
    return vt;
  }
};

TEST_F(DeviceGroupsTest, ByTypeGivesEveryTypeSortedWithoutCaseTheEmptyOneIncluded) {
  const StoredDevice devices[] = {
      StoredDevice(1, "stick", 1).Model("model", 3),
      {2, "phone", 14},
      {3, "headset", 5, "PC-B", "guid-b"},
  };
  for (const StoredDevice& d : devices) AddDevice(d);
  // Foreign keys are off only while storing device 4 of type 99, which has no type row. No type
  // group then holds it.
  Exec("PRAGMA foreign_keys=OFF;");
  AddDevice({4, "orphan", 99});
  Exec("PRAGMA foreign_keys=ON;");
  TypeListPtr list = ListOk(&GetGlobalDevicesByDeviceType, nullptr);
  ASSERT_NE(list, nullptr);
  // The list by type leaves its total at zero.
  EXPECT_EQ(list->dwTotalCount, 0u);
  Names types;
  for (const DC_DEVTYPE_DEVICES& g : list->vtDevices) types.push_back(g.DevTypeName);
  // Names sort without regard to case, so lower-case "bluetooth" comes first. "CD/DVD" is listed
  // even though it has no devices.
  EXPECT_EQ(types, (Names{"bluetooth", "CD/DVD", "Mobile phone", "USB Storage"}));
  EXPECT_TRUE(list->vtDevices[1].vtDevices.empty());
  ASSERT_EQ(list->vtDevices[0].vtDevices.size(), 1u);
  EXPECT_STREQ(list->vtDevices[0].vtDevices[0].ComputerGuid, "guid-b");
  ASSERT_EQ(list->vtDevices[3].vtDevices.size(), 1u);
  const DC_DEVTYPE_DEVICE_INFO& stick = list->vtDevices[3].vtDevices[0];
  EXPECT_STREQ(stick.DeviceName, "stick");
  EXPECT_EQ(+stick.DetectTime, 1700000000);
  EXPECT_EQ(+stick.AddedAs, 1u) << "AddedAs and ModelName are not read here";
  EXPECT_STREQ(stick.ModelName, "");
}

TEST_F(DeviceGroupsTest, WithoutFilteringGroupsAreSortedAndFilledAsTheFilterSays) {
  AddComputer(2, 2, 1);
  AddComputer(1, 3, 10);
  AddComputer(3, 1, 20);
  DC_DEVICE_FILTER unfiltered;
  struct Case {
    const DC_DEVICE_FILTER* pFilter;
    std::vector<size_t> vtFilled;
  } cases[] = {{nullptr, {3, 0, 0}}, {&unfiltered, {3, 2, 1}}};
  // A null filter fills only the first computer's group, while a default-constructed filter fills
  // all three. In both cases computers sort by name, and the total counts computers, not devices.
  for (const Case& c : cases) {
    ComputerListPtr list = ByComputer(c.pFilter);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->dwTotalCount, 3u);
    EXPECT_EQ(Computers(*list), (Names{"PC-01", "PC-02", "PC-03"}));
    std::vector<size_t> vtFilled;
    for (const DC_COMPUTER_DEVICES& g : list->vtDevices) vtFilled.push_back(g.vtDevices.size());
    EXPECT_EQ(vtFilled, c.vtFilled);
    // Sorted by name, computer 1's devices read dev1 to dev3, though they were stored in reverse.
    EXPECT_EQ(DeviceNames(list->vtDevices[0]), (Names{"dev1", "dev2", "dev3"}));
    EXPECT_STREQ(list->vtDevices[0].vtDevices[0].DevTypeName, "Mobile phone");
    EXPECT_STREQ(list->vtDevices[0].ComputerGuid, "guid-1");
    EXPECT_EQ(+list->vtDevices[0].DetectTime, 1700000000);
  }
}

TEST_F(DeviceGroupsTest, APageOfComputersFillsOnlyItsFirstComputer) {
  // 25 computers with 2 devices each. Page 2 of 10 computers covers PC-11 to PC-20, and only the
  // page's first group is given its devices.
  for (int nComputer = 1; nComputer <= 25; ++nComputer) AddComputer(nComputer, 2, nComputer * 10);
  DC_DEVICE_FILTER filter = Filter();
  filter.dwPageNo = 2;
  filter.dwMaxRecordCount = 10;
  ComputerListPtr list = ByComputer(&filter);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->dwTotalCount, 25u);
  ASSERT_EQ(list->vtDevices.size(), 10u);
  EXPECT_STREQ(list->vtDevices.front().ComputerName, "PC-11");
  EXPECT_STREQ(list->vtDevices.back().ComputerName, "PC-20");
  EXPECT_EQ(list->vtDevices[0].vtDevices.size(), 2u);
  for (size_t i = 1; i < list->vtDevices.size(); ++i)
    EXPECT_TRUE(list->vtDevices[i].vtDevices.empty()) << i;
  // Sort order 2 reverses the computers. Page 1 is then PC-25 down to PC-16, so page 2 begins at
  // PC-15.
  filter.bySortOrder = 2;
  list = ByComputer(&filter);
  ASSERT_NE(list, nullptr);
  EXPECT_STREQ(list->vtDevices.front().ComputerName, "PC-15");
}

TEST_F(DeviceGroupsTest, OneComputerGivesItsGroupAndItsDeviceCount) {
  AddComputer(1, 4, 1);
  AddComputer(2, 2, 10);
  struct Case {
    const char* pszGuid;
    const char* pszSearch;
    DWORD dwTotal;
    size_t nGroups;
  } cases[] = {{"guid-1", "", 4, 1},
               {"GUID-1", "", 0, 0},
               {"guid-9", "", 0, 0},
               {"guid-1", "dev1", 1, 1},
               {"guid-2", "", 2, 1}};
  // The GUID match is case-sensitive, so "GUID-1" finds nothing. With a GUID, the total counts
  // that computer's matching devices: 4 for guid-1, or 1 once the search "dev1" is added.
  for (const Case& c : cases) {
    DC_DEVICE_FILTER filter = Filter(0, c.pszSearch);
    std::strcpy(filter.szComputerGuid, c.pszGuid);
    ComputerListPtr list = ByComputer(&filter);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->dwTotalCount, c.dwTotal) << c.pszGuid << c.pszSearch;
    ASSERT_EQ(list->vtDevices.size(), c.nGroups) << c.pszGuid << c.pszSearch;
    if (c.nGroups == 1) {
      EXPECT_EQ(list->vtDevices[0].vtDevices.size(), c.dwTotal);
    }
  }
}

TEST_F(DeviceGroupsTest, PolicyViewHidesRefusedComputersAndTheFilledGroupsExceptions) {
  AddComputer(1, 3, 1);      // devices 1-3
  AddComputer(2, 2, 10, 2);  // unauthorised only
  AddException(7, 2);
  AddException(8, 3);
  DC_DEVICE_FILTER filter = Filter(7);
  // Under policy 7, PC-02, whose devices all have status 2, is left out. dev2 (device 2) drops
  // from PC-01's group, while dev1 and dev3 stay.
  ComputerListPtr list = ByComputer(&filter);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->dwTotalCount, 1u);
  ASSERT_EQ(Computers(*list), (Names{"PC-01"}));
  EXPECT_EQ(DeviceNames(list->vtDevices[0]), (Names{"dev1", "dev3"}));
  // The same with a search and with the computer named: both clauses at once.
  filter = Filter(7, "dev");
  std::strcpy(filter.szComputerGuid, "guid-1");
  list = ByComputer(&filter);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->dwTotalCount, 3u) << "the computer's matching devices, exceptions included";
  ASSERT_EQ(list->vtDevices.size(), 1u);
  // The group still hides dev2, even though the total above counts it.
  EXPECT_EQ(DeviceNames(list->vtDevices[0]), (Names{"dev1", "dev3"}));
}

TEST_F(DeviceGroupsTest, ADeviceOfAMissingTypeFailsTheListByComputerOnceItsGroupIsFilled) {
  AddComputer(1, 1, 1);
  Exec("PRAGMA foreign_keys=OFF;");
  AddDevice({2, "orphan", 99, "PC-02", "guid-2"});
  Exec("PRAGMA foreign_keys=ON;");
  DC_DEVICE_FILTER unfiltered;  // bFilter 0: every group is filled
  bool bOk = true;
  DWORD dwError = 0;
  // The type-99 orphan fails the list with 9 once its computer's group is filled, after PC-01's
  // group has already been added.
  ComputerListPtr list = CallList(&GetGlobalDevicesByComputer, &unfiltered, &bOk, &dwError);
  EXPECT_FALSE(bOk);
  EXPECT_EQ(dwError, 9u);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(Computers(*list), (Names{"PC-01"})) << "the groups before the failing one stay";
  EXPECT_NE(NewLog().find("Invalid row index requested"), std::string::npos);
}

}  // namespace
}  // namespace polsett_test
