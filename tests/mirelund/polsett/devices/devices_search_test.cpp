// The catalogue search GetGlobalDevicesByName: order, count, paging, the
// policy's view, the search text and the excluded ids.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "devices_fixture.h"
#include "polsett/devices/devices.h"
#include "polsett/polsett.h"

namespace polsett_test {
namespace {

using Names = std::vector<std::string>;

// Runs GetGlobalDevicesByName against catalogue rows inserted through the shared device fixture.
class DeviceSearchTest : public DevicesTest {
 protected:
  // Passes the filter, which may be null, to GetGlobalDevicesByName through the fixture's ListOk
  // helper.
  static GlobalListPtr Search(const DC_DEVICE_FILTER* pFilter) {
    return ListOk(&GetGlobalDevicesByName, pFilter);
  }
  // Adds a type-14 device on PC-A with the given status. Status 2 marks a device as refused in the
  // policy-view test.
  void AddNamed(int nId, const std::string& strName, int nStatus = 1) {
    AddDevice({nId, strName, 14, "PC-A", "guid-a", nStatus});
  }
  // Keeps the list's order, so the sort tests can compare the ids position by position.
  static std::vector<int> Ids(const DC_GLOBAL_DEVICE_LIST& list) {
    std::vector<int> vtIds;
    for (const DC_GLOBAL_DEVICE_INFO& d : list.vtDevices) vtIds.push_back(d.DeviceId);
    return vtIds;
  }
};

// Plain byte order would put "Delta" before "beta", so the expected order proves that case is
// ignored. The refused "gamma" is still listed because no policy view is asked for.
TEST_F(DeviceSearchTest, WholeCatalogueWithoutFilterIgnoresCaseAndCountsAll) {
  AddNamed(1, "beta");
  AddNamed(2, "Alpha");
  AddNamed(3, "gamma", 2);
  AddNamed(4, "Delta");
  DC_DEVICE_FILTER unfiltered = Filter(5, "zzz");  // ignored with bFilter 0
  unfiltered.bFilter = 0;
  for (const DC_DEVICE_FILTER* pFilter : {static_cast<const DC_DEVICE_FILTER*>(nullptr),
                                          static_cast<const DC_DEVICE_FILTER*>(&unfiltered)}) {
    // A null filter and a filter with bFilter 0 both give the full catalogue, counted as 4.
    GlobalListPtr list = Search(pFilter);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->dwTotalCount, 4u);
    EXPECT_EQ(NamesOf(*list), (Names{"Alpha", "beta", "Delta", "gamma"}));
  }
}

TEST_F(DeviceSearchTest, EmptyCatalogueGivesAnEmptyList) {
  DC_DEVICE_FILTER filter = Filter();
  for (const DC_DEVICE_FILTER* pFilter : {static_cast<const DC_DEVICE_FILTER*>(nullptr),
                                          static_cast<const DC_DEVICE_FILTER*>(&filter)}) {
    GlobalListPtr list = Search(pFilter);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->dwTotalCount, 0u);
    EXPECT_TRUE(list->vtDevices.empty());
  }
}

TEST_F(DeviceSearchTest, ReadsEveryColumnIntoAFreshRecordAndCutsLongTexts) {
  // The computer name is 300 characters long, and the search returns only the first 259.
  StoredDevice d(7, "Stick", 1, std::string(300, 'c'));
  d.Model("M-7", 4);
  // The value is larger than a signed 32-bit int can hold, so reading it back checks the full
  // width of DetectTime.
  d.llDetectTime = 4102444800;  // 2100, past 32 bits
  AddDevice(d);
  // Device 8 is inserted without DeviceName, ModelName or DetectTime. Those NULL columns must come
  // back as empty strings and 0, and each NULL is logged.
  Exec(
      "insert into DcGlobalDevices (DeviceId,DevTypeId,VendorId,ProductId,SerialNo,ComputerName,"
      "ComputerGuid,AuthenticationStatus,AddedAs) values (8, 14, 1, 1, 's8', 'PC', 'g', 1, 1);");
  DC_DEVICE_FILTER filter = Filter();
  filter.bySortOrder = 2;  // the named device first, the unnamed one after it
  GlobalListPtr list = Search(&filter);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->vtDevices.size(), 2u);
  const DC_GLOBAL_DEVICE_INFO& first = list->vtDevices[0];
  EXPECT_EQ(+first.DeviceId, 7);
  // The expected values trace back to AddDevice: the serial is "sn" plus the id, the guid is "g"
  // plus the id, the id is used for both vendor and product id, and the size is 64.
  EXPECT_STREQ(first.SerialNo, "sn7");
  EXPECT_STREQ(first.DevGuid, "g7");
  EXPECT_STREQ(first.VendorName, "vendor");
  EXPECT_STREQ(first.Description, "desc");
  EXPECT_STREQ(first.ProductName, "product");
  EXPECT_STREQ(first.ModelName, "M-7");
  EXPECT_STREQ(first.DevTypeName, "USB Storage");
  EXPECT_STREQ(first.ComputerGuid, "guid-a");
  EXPECT_EQ(+first.DevTypeId, 1);
  EXPECT_EQ(+first.Size, 64u);
  EXPECT_EQ(+first.VendorId, 7u);
  EXPECT_EQ(+first.ProductId, 7u);
  EXPECT_EQ(+first.AuthenticationStatus, 1);
  EXPECT_EQ(+first.AddedAs, 4u);
  EXPECT_EQ(+first.DetectTime, 4102444800);
  EXPECT_EQ(std::string(first.ComputerName), std::string(259, 'c'));
  const DC_GLOBAL_DEVICE_INFO& second = list->vtDevices[1];
  EXPECT_STREQ(second.DeviceName, "");
  EXPECT_STREQ(second.ModelName, "");
  EXPECT_EQ(+second.DetectTime, 0);
  EXPECT_NE(NewLog().find("(DcGlobalDevices.DeviceName) is NULL."), std::string::npos);
}

TEST_F(DeviceSearchTest, PagesAreTakenFromTheOrderedList) {
  // Device i is named dev(81-i), so id 1 is dev80 and id 80 is dev01. This makes the name order
  // differ from the id order.
  Exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 80) "
      "insert into DcGlobalDevices (DeviceId,DeviceName,DevTypeId,VendorId,ProductId,SerialNo,"
      "ComputerName,ComputerGuid,AuthenticationStatus,AddedAs) select i, printf('dev%02d', 81-i), "
      "14, i, i, 's'||i, 'PC', 'g', 1, 1 from n;");
  DC_DEVICE_FILTER filter = Filter();
  // Pages are numbered from 1. Page 3 of 25 covers positions 51 to 75 of the name order, that is
  // dev51 to dev75, while the total still counts all 80 devices.
  filter.dwPageNo = 3;
  filter.dwMaxRecordCount = 25;
  GlobalListPtr page = Search(&filter);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->dwTotalCount, 80u);
  ASSERT_EQ(page->vtDevices.size(), 25u);
  EXPECT_STREQ(page->vtDevices.front().DeviceName, "dev51");
  EXPECT_STREQ(page->vtDevices.back().DeviceName, "dev75");
  EXPECT_EQ(NewLog().find("so query for all records."), std::string::npos);

  // A page number of 0, or a page size of 0, turns paging off: all 80 rows are returned and the
  // fallback is logged.
  for (DWORD dwPage : {0u, 3u}) {
    filter.dwPageNo = dwPage;
    filter.dwMaxRecordCount = dwPage == 0 ? 25 : 0;
    GlobalListPtr all = Search(&filter);
    ASSERT_NE(all, nullptr);
    EXPECT_EQ(all->vtDevices.size(), 80u) << dwPage;
  }
  const std::string log = NewLog();
  EXPECT_NE(log.find("(0 >= pcFilter->dwPageNo) || (0 >= pcFilter->dwMaxRecordCount)."),
            std::string::npos);
  EXPECT_NE(log.find("so query for all records."), std::string::npos);
}

struct SortCase {
  BYTE byColumn;
  BYTE byOrder;
  std::vector<int> vtIds;
};

TEST_F(DeviceSearchTest, SortsByEachColumnAscendingOrDescending) {
  // Every column orders the three devices differently, case ignored.
  const StoredDevice devices[] = {
      StoredDevice(1, "b-name", 14, "C-pc", "c1").Model("m-c").Serial("sn-a"),
      StoredDevice(2, "A-name", 1, "a-pc", "c2").Model("M-b").Serial("sn-c"),
      StoredDevice(3, "c-name", 5, "B-pc", "c3").Model("m-a").Serial("SN-b"),
  };
  for (const StoredDevice& d : devices) AddDevice(d);
  // Order 2 reverses the sort. Order 3 gives the same result as order 1, so only 2 is treated as
  // descending. For example, column 1 with order 2 gives c-name, b-name, A-name, which is ids 3,
  // 1, 2.
  const SortCase cases[] = {
      {1, 1, {2, 1, 3}}, {2, 1, {3, 1, 2}}, {3, 1, {2, 3, 1}}, {4, 1, {1, 3, 2}},
      {5, 1, {3, 2, 1}}, {1, 2, {3, 1, 2}}, {1, 3, {2, 1, 3}}, {5, 2, {1, 2, 3}},
  };
  for (const SortCase& c : cases) {
    DC_DEVICE_FILTER filter = Filter();
    filter.bySortColumn = c.byColumn;
    filter.bySortOrder = c.byOrder;
    GlobalListPtr list = Search(&filter);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(Ids(*list), c.vtIds) << int(c.byColumn) << "/" << int(c.byOrder);
  }
  DC_DEVICE_FILTER unordered = Filter();
  // Column 0 is not a sort column. The search logs the failed lookup but still lists all three
  // devices in an unspecified order, so the ids are sorted before they are compared.
  unordered.bySortColumn = 0;
  GlobalListPtr list = Search(&unordered);
  ASSERT_NE(list, nullptr);
  std::vector<int> vtIds = Ids(*list);
  std::sort(vtIds.begin(), vtIds.end());
  EXPECT_EQ(vtIds, (std::vector<int>{1, 2, 3}));
  EXPECT_NE(NewLog().find("GetDeviceColumn() Failed."), std::string::npos);
}

TEST_F(DeviceSearchTest, PolicyViewLeavesOutItsExceptionsAndUnauthorisedDevices) {
  AddNamed(1, "excepted");
  AddNamed(2, "free");
  AddNamed(3, "refused", 2);
  AddNamed(4, "other policy's");
  // Policy 5 excepts device 1. Policy 6 excepts device 4, which must not hide it from policy 5's
  // view.
  AddException(5, 1);
  AddException(6, 4);
  DC_DEVICE_FILTER filter = Filter(5);
  // The view is checked both unpaged (size 0) and paged, because the two are reached by different
  // requests.
  for (DWORD dwPageSize : {0u, 10u}) {
    filter.dwPageNo = 1;
    filter.dwMaxRecordCount = dwPageSize;
    GlobalListPtr list = Search(&filter);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(NamesOf(*list), (Names{"free", "other policy's"})) << dwPageSize;
    // The total counts the authorised devices 1, 2 and 4, including policy 5's own exception. It
    // leaves out only the refused device 3.
    EXPECT_EQ(list->dwTotalCount, 3u) << "the authorised exception still counts";
  }
}

struct SearchCase {
  const char* pszText;
  std::vector<int> vtIds;
};

TEST_F(DeviceSearchTest, SearchTextMatchesEachSearchedColumnInAnyCase) {
  // Each device matches "usb" in a different searched column: 1 in its computer name, 2 in its
  // device name, 3 in its model, and 4 through its type name "USB Storage". Device 5 matches
  // nowhere.
  const StoredDevice devices[] = {
      {1, "plain", 14, "my-USB-pc"},
      {2, "Usbstick", 14},
      StoredDevice(3, "plain", 14, "PC", "g").Model("model-usb"),
      {4, "plain", 1},
      {5, "plain", 14},
      {6, "O'Brien's key", 14},
  };
  for (const StoredDevice& d : devices) AddDevice(d);
  const SearchCase cases[] = {
      {"usb", {1, 2, 3, 4}}, {"USB", {1, 2, 3, 4}},
      {"uSb", {1, 2, 3, 4}}, {"u_b", {1, 2, 3, 4}},  // _ stays a wildcard
      {"usb%pc", {1}},                               // and so does %
      {"O'Brien", {6}},                              // a quote stays inside the literal
      {"x' OR '1'='1", {}},
  };
  // With no policy and with policy 5 the results must be the same. No exceptions exist, and every
  // device keeps the status AddDevice gave it.
  for (WORD wPolicy : {0, 5}) {
    for (const SearchCase& c : cases) {
      DC_DEVICE_FILTER filter = Filter(wPolicy, c.pszText);
      GlobalListPtr list = Search(&filter);
      ASSERT_NE(list, nullptr);
      std::vector<int> vtIds = Ids(*list);
      std::sort(vtIds.begin(), vtIds.end());
      EXPECT_EQ(vtIds, c.vtIds) << c.pszText << " policy " << wPolicy;
      // The total follows the search text, not the whole catalogue.
      EXPECT_EQ(list->dwTotalCount, c.vtIds.size()) << c.pszText;
    }
  }
}

struct ExcludeCase {
  const char* pszIds;
  DWORD dwPageSize;
};

TEST_F(DeviceSearchTest, ExcludedIdsWorkWithAndWithoutParenthesesAndPaging) {
  for (int nId = 1; nId <= 8; ++nId) AddNamed(nId, "dev" + std::to_string(nId));
  AddException(5, 1);  // not left out: the caller's ids take the exceptions' place
  const ExcludeCase cases[] = {
      {"(3,7)", 0}, {"3,7", 0}, {"(3,7)", 100}, {"3,7", 100}, {" ( 3 , 7 ) ", 100}};
  for (const ExcludeCase& c : cases) {
    DC_DEVICE_FILTER filter = Filter(5);
    std::strcpy(filter.szExcludeDeviceIds, c.pszIds);
    filter.dwPageNo = 1;
    filter.dwMaxRecordCount = c.dwPageSize;
    GlobalListPtr list = Search(&filter);
    ASSERT_NE(list, nullptr);
    // Devices 3 and 7 are left out, and device 1 is listed despite policy 5's exception.
    EXPECT_EQ(Ids(*list), (std::vector<int>{1, 2, 4, 5, 6, 8})) << c.pszIds << "/" << c.dwPageSize;
    // The total still counts all eight devices; excluded ids do not reduce it.
    EXPECT_EQ(list->dwTotalCount, 8u);
  }
}

TEST_F(DeviceSearchTest, ExcludedIdsThatAreNotAListAreRefusedBeforeAnythingIsAllocated) {
  AddNamed(1, "dev1");
  for (const char* pszIds : {"3);drop table DcGlobalDevices;--", "()", "3,", ",3", "abc", "(3,7",
                             "3 7", "3;7", "99999999999"}) {
    DC_DEVICE_FILTER filter = Filter(5);
    std::strcpy(filter.szExcludeDeviceIds, pszIds);
    DC_GLOBAL_DEVICE_LIST* pList = nullptr;
    DWORD dwError = 0;
    EXPECT_FALSE(GetGlobalDevicesByName(&pList, &filter, &dwError)) << pszIds;
    EXPECT_EQ(dwError, 1u) << pszIds;
    EXPECT_EQ(pList, nullptr) << pszIds;
  }
  // The catalogue still has its row, so the drop statement inside the first string never ran.
  EXPECT_EQ(Count("select count(*) from DcGlobalDevices;"), 1);
  // Without a policy the field is not used, whatever it holds.
  DC_DEVICE_FILTER filter = Filter(0);
  std::strcpy(filter.szExcludeDeviceIds, "3);drop");
  GlobalListPtr list = Search(&filter);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->vtDevices.size(), 1u);
}

TEST_F(DeviceSearchTest, DeviceOfAMissingTypeIsListedWithAnEmptyTypeName) {
  // Foreign keys are turned off only for this insert, so the device can name type 99, which is not
  // in DcGlobalDevTypes.
  Exec("PRAGMA foreign_keys=OFF;");
  AddDevice({1, "orphan", 99});
  Exec("PRAGMA foreign_keys=ON;");
  GlobalListPtr list = Search(nullptr);
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->vtDevices.size(), 1u);
  EXPECT_EQ(+list->vtDevices[0].DevTypeId, 99);
  EXPECT_STREQ(list->vtDevices[0].DevTypeName, "");
  // A device whose type is missing is still listed, with its type id kept and an empty type name,
  // and the NULL is logged.
  EXPECT_NE(NewLog().find("(DcGlobalDevTypes.DevTypeName) is NULL."), std::string::npos);
}

TEST_F(DeviceSearchTest, NullPointersAreRefused) {
  DC_GLOBAL_DEVICE_LIST* pList = nullptr;
  DWORD dwError = 77;
  // With no list pointer the call fails before it writes an error, so 77 is left as it was.
  EXPECT_FALSE(GetGlobalDevicesByName(nullptr, nullptr, &dwError));
  EXPECT_EQ(dwError, 77u);
  // With no error pointer the call fails and leaves the caller's list pointer null.
  EXPECT_FALSE(GetGlobalDevicesByName(&pList, nullptr, nullptr));
  EXPECT_EQ(pList, nullptr);
  EXPECT_NE(NewLog().find("NULL Params"), std::string::npos);
}

TEST_F(DeviceSearchTest, QueryFailureKeepsTheListWithItsCount) {
  AddNamed(1, "dev1");
  DC_DEVICE_FILTER filter = Filter();
  // The count reads the catalogue alone; the list joins the types, whose
  // table is gone.
  Exec("PRAGMA foreign_keys=OFF;");
  // Foreign keys are turned off so the type table can be dropped while devices still refer to it.
  Exec("drop table DcGlobalDevTypes;");
  bool bOk = true;
  DWORD dwError = 0;
  // The call fails with 9, but the caller still gets a list. Its count of 1 comes from the count
  // query, which succeeded, and it holds no devices.
  GlobalListPtr list = CallList(&GetGlobalDevicesByName, &filter, &bOk, &dwError);
  EXPECT_FALSE(bOk);
  EXPECT_EQ(dwError, 9u);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->dwTotalCount, 1u);
  EXPECT_TRUE(list->vtDevices.empty());
  EXPECT_NE(NewLog().find("Query failed (Error -> "), std::string::npos);
}

}  // namespace
}  // namespace polsett_test
