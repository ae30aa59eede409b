// The enumerated devices: a computer's report, the summary of the last
// write, and the lists over DcEnumDevices.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <ctime>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "devices_fixture.h"
#include "installation_env.h"
#include "outside_writer.h"
#include "polsett/devices/devices.h"
#include "polsett/polsett.h"

namespace polsett_test {
namespace {

using Names = std::vector<std::string>;

// Vendor id, product id and serial ("sn" plus the id) all come from dwId, so a later report with
// the same dwId and type carries the same keys. The product name is the device name plus "
// product". std::strcpy assumes every string fits its field.
DC_DEVTYPE_DEVICE_INFO Reported(const std::string& strName, BYTE byType, DWORD dwId,
                                const std::string& strComputer = "PC-A",
                                const std::string& strComputerGuid = "guid-a") {
  DC_DEVTYPE_DEVICE_INFO device;
  std::strcpy(device.DeviceName, strName.c_str());
  std::strcpy(device.ProductName, (strName + " product").c_str());
  std::strcpy(device.SerialNo, ("sn" + std::to_string(dwId)).c_str());
  std::strcpy(device.ComputerName, strComputer.c_str());
  std::strcpy(device.ComputerGuid, strComputerGuid.c_str());
  device.DevTypeId = byType;
  device.VendorId = dwId;
  device.ProductId = dwId;
  device.DetectTime = 1700000000;
  return device;
}

class EnumeratedTest : public DevicesTest {
 protected:
  // The vector is taken by value, so any change the writer makes to the devices is not seen by the
  // caller. Tests that need to see it call the export directly.
  bool Report(std::vector<DC_DEVTYPE_DEVICE_INFO> vtDevices, DWORD* pdwError) {
    return DBWriteEnumeratedDevicesByComputer(&vtDevices, pdwError);
  }
  // The error starts at 99, so the zero check shows that the writer cleared it on success.
  void ReportOk(std::vector<DC_DEVTYPE_DEVICE_INFO> vtDevices) {
    DWORD dwError = 99;
    ASSERT_TRUE(DBWriteEnumeratedDevicesByComputer(&vtDevices, &dwError));
    ASSERT_EQ(dwError, 0u);
  }
};

TEST_F(EnumeratedTest, ACatalogueDeviceWritesOnlyTheSummary) {
  AddDevice({7, "known", 14});  // type 14, vendor and product 7, serial sn7
  DC_DEVTYPE_DEVICE_INFO device = Reported("other name", 14, 7);
  std::strcpy(device.DevGuid, "another guid");  // the GUID is not compared
  ReportOk({device});
  // The report matches catalogue device 7 on type, vendor, product and serial even though its name
  // and GUID differ. No enumerated row is written, but the summary row is still created, with a
  // count of zero.
  EXPECT_EQ(Count("select count(*) from DcEnumDevices;"), 0);
  EXPECT_EQ(Count("select count(*) from DcGlobalMisc;"), 1);
  EXPECT_EQ(Count("select EnumDevCount from DcGlobalMisc;"), 0);
}

TEST_F(EnumeratedTest, ADeviceFollowsTheLastComputerThatReportsIt) {
  ReportOk({Reported("stick", 1, 3, "PC-A", "guid-a")});
  ReportOk({Reported("stick", 1, 3, "PC-B", "guid-b")});
  // A report of the same device from another computer updates the single row in place. The
  // computer fields follow the last report, and the count stays at one.
  EXPECT_EQ(Count("select count(*) from DcEnumDevices;"), 1);
  EXPECT_EQ(Text("select ComputerName||'/'||ComputerGuid from DcEnumDevices;"), "PC-B/guid-b");
  // Both stored names come from the reported ProductName, so DeviceName also reads "stick
  // product".
  EXPECT_EQ(Text("select DeviceName||'/'||ProductName from DcEnumDevices;"),
            "stick product/stick product");
  EXPECT_EQ(Count("select EnumDevCount from DcGlobalMisc;"), 1);
  EXPECT_EQ(Count("select count(*) from DcGlobalMisc;"), 1);
}

TEST_F(EnumeratedTest, TypesThreeAndFiveBecomeFourteenInTheCallersVector) {
  std::vector<DC_DEVTYPE_DEVICE_INFO> vtDevices = {Reported("disc", 3, 1), Reported("ear", 5, 2),
                                                   Reported("stick", 1, 3)};
  DWORD dwError = 99;
  // The writer changes the caller's vector. Types 3 and 5 are both stored and left as 14, while
  // type 1 is untouched.
  ASSERT_TRUE(DBWriteEnumeratedDevicesByComputer(&vtDevices, &dwError));
  EXPECT_EQ(+vtDevices[0].DevTypeId, 14);
  EXPECT_EQ(+vtDevices[1].DevTypeId, 14);
  EXPECT_EQ(+vtDevices[2].DevTypeId, 1);
  EXPECT_EQ(Text("select group_concat(DevTypeId) from (select DevTypeId from DcEnumDevices "
                 "order by EnumDevId);"),
            "14,14,1");
  // Reported again as type 5, the device is found as 14.
  ReportOk({Reported("ear", 5, 2, "PC-B", "guid-b")});
  // Still three rows: the repeated type-5 report was looked up as 14 and found the existing row
  // instead of adding a new one.
  EXPECT_EQ(Count("select count(*) from DcEnumDevices;"), 3);
}

TEST_F(EnumeratedTest, AnEmptyReportChangesNothing) {
  Exec("insert into DcGlobalMisc values (5, 42);");
  DWORD dwError = 12345;
  // An empty vector returns TRUE before any write. Both the error value and the existing summary
  // row stay as they were.
  EXPECT_TRUE(Report({}, &dwError));
  EXPECT_EQ(dwError, 12345u);
  EXPECT_EQ(Text("select MergingTime||'/'||EnumDevCount from DcGlobalMisc;"), "5/42");
  EXPECT_NE(NewLog().find("vtDeviceInfo is empty so returning TRUE."), std::string::npos);
}

TEST_F(EnumeratedTest, SummaryFailsBeforeAnyWriteThenGivesCountAndTime) {
  DWORD dwCount = 77;
  int64_t llTime = 77;
  DWORD dwError = 0;
  // Before any write DcGlobalMisc has no row, so the summary read fails with 11.
  EXPECT_FALSE(GetEnumeratedDevicesInfo(&dwCount, &llTime, &dwError));
  EXPECT_EQ(dwError, 11u);
  // The stored time is taken during the write. Bracketing it with wall-clock seconds read before
  // and after checks it without needing a fixed value.
  const int64_t llBefore = static_cast<int64_t>(std::time(nullptr));
  ReportOk({Reported("a", 1, 1), Reported("b", 14, 2)});
  const int64_t llAfter = static_cast<int64_t>(std::time(nullptr));
  ASSERT_TRUE(GetEnumeratedDevicesInfo(&dwCount, &llTime, &dwError));
  EXPECT_EQ(dwError, 0u);
  EXPECT_EQ(dwCount, 2u);
  EXPECT_GE(llTime, llBefore);
  EXPECT_LE(llTime, llAfter);
}

TEST_F(EnumeratedTest, NullPointersAreRefused) {
  std::vector<DC_DEVTYPE_DEVICE_INFO> vtDevices = {Reported("a", 1, 1)};
  DWORD dwError = 0;
  // Without an error pointer the call fails and writes nothing, as the final row count and the
  // logged line show.
  EXPECT_FALSE(DBWriteEnumeratedDevicesByComputer(&vtDevices, nullptr));
  // A null device vector fails with error 1.
  EXPECT_FALSE(DBWriteEnumeratedDevicesByComputer(nullptr, &dwError));
  EXPECT_EQ(dwError, 1u);
  DWORD dwCount = 0;
  int64_t llTime = 0;
  EXPECT_FALSE(GetEnumeratedDevicesInfo(&dwCount, &llTime, nullptr));
  // Each output pointer is nulled in turn, and either one alone makes the read fail with 1.
  for (auto [pdwCount, pllTime] : {std::pair<DWORD*, int64_t*>{nullptr, &llTime},
                                   std::pair<DWORD*, int64_t*>{&dwCount, nullptr}}) {
    dwError = 0;
    EXPECT_FALSE(GetEnumeratedDevicesInfo(pdwCount, pllTime, &dwError));
    EXPECT_EQ(dwError, 1u);
  }
  EXPECT_EQ(Count("select count(*) from DcEnumDevices;"), 0);
  EXPECT_NE(NewLog().find("NULL == pdwError."), std::string::npos);
}

TEST_F(EnumeratedTest, DevicesWrittenBeforeTheIdsRanOutStay) {
  // Every id but 7 is taken: the first new device gets it, the second finds none.
  Exec(
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i+1 FROM n WHERE i < 65535) "
      "insert into DcEnumDevices (EnumDevId,DevTypeId,VendorId,ProductId,SerialNo,ComputerName,"
      "ComputerGuid) select i, 14, 0, 0, 's'||i, 'PC', 'g' from n where i <> 7;");
  DWORD dwError = 0;
  // The report fails with 12 but is not undone as a whole. The row written for the first device at
  // id 7 stays, and the second device gets no row.
  EXPECT_FALSE(Report({Reported("first", 14, 100001), Reported("second", 14, 100002)}, &dwError));
  EXPECT_EQ(dwError, 12u);
  EXPECT_EQ(Text("select DeviceName from DcEnumDevices where EnumDevId=7;"), "first product");
  EXPECT_EQ(Count("select count(*) from DcEnumDevices where DeviceName='second product';"), 0);
}

// Another connection writes "rizuvu.db" while a report runs, as another
// process of the server does. Holding the write lock from before the
// report, it is waited for (the busy time-out); asking for it after the
// report's first look-up, it waits for the report. Either way the report
// stores every device and the other write lands too.
TEST_F(EnumeratedTest, AnotherWriterIsWaitedForAndEveryDeviceStored) {
  using namespace std::chrono_literals;
  // The other writer reaches "rizuvu.db" by its path under the server environment's config
  // directory.
  const std::string strFile = (mirelund_test::ServerEnvironment::Config() / "rizuvu.db").string();
  const std::vector<DC_DEVTYPE_DEVICE_INFO> vtDevices = {
      Reported("first", 14, 101), Reported("second", 1, 102), Reported("third", 14, 103)};
  struct Case {
    const char* pszName;
    bool bHeldBefore;  // else asked for at the report's first look-up
  } cases[] = {{"lock held from before the report", true},
               {"lock asked for inside the report", false}};
  // Only the other writer inserts into OtherWrites, so its count shows whether that write landed.
  // Each case empties it along with DcEnumDevices.
  Exec("create table OtherWrites (Id integer);");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pszName);
    Exec("delete from DcEnumDevices; delete from OtherWrites;");
    DWORD dwError = 99;
    bool bReported = false;
    bool bOtherLanded = false;
    if (c.bHeldBefore) {
      // The lock is taken and a row written before the report starts, so the report's own write
      // has to wait behind it.
      mirelund_test::OutsideWriteLock other(strFile);
      ASSERT_TRUE(other.Held());
      other.Exec("insert into OtherWrites values (1);");
      std::chrono::steady_clock::time_point reported{};
      // The report runs on its own thread so this thread can release the lock. Its finish time is
      // recorded to prove it ended after the release.
      auto report = std::async(std::launch::async, [&] {
        const bool bOk = Report(vtDevices, &dwError);
        reported = std::chrono::steady_clock::now();
        return bOk;
      });
      // Holding the lock for 1.5 seconds means a report that failed at once, instead of waiting,
      // would finish well before the release.
      std::this_thread::sleep_for(1500ms);
      bOtherLanded = other.Release();
      bReported = report.get();
      // It waited for the lock rather than failing at once.
      EXPECT_GT(reported, other.ReleasedAt()) << "the report ended before the lock went";
    } else {
      // Here the other write is triggered at the report's look-up in DcGlobalDevices, so it is the
      // one that waits, this time for the report's transaction.
      mirelund_test::WriterAtStatement other(strFile, "select * from DcGlobalDevices where", 1000ms,
                                             "insert into OtherWrites values (1);");
      bReported = Report(vtDevices, &dwError);
      EXPECT_TRUE(other.Fired());
      bOtherLanded = other.WriteLanded();
    }
    // On failure the log is printed to show where the report stopped.
    EXPECT_TRUE(bReported) << NewLog();
    EXPECT_EQ(dwError, 0u);
    EXPECT_EQ(Count("select count(*) from DcEnumDevices;"), 3);
    // In both cases the summary count matches the three stored devices.
    EXPECT_EQ(Text("select EnumDevCount from DcGlobalMisc;"), "3");
    EXPECT_TRUE(bOtherLanded);
    EXPECT_EQ(Count("select count(*) from OtherWrites;"), 1);
  }
}

TEST_F(EnumeratedTest, ListsReadTheEnumeratedDevices) {
  // Three enumerated devices with mixed-case names. Catalogue-only device 9 must not appear in any
  // of these lists.
  AddEnumerated({1, "beta", 1, "PC-B", "guid-b"});
  AddEnumerated({2, "Alpha", 14, "PC-A", "guid-a"});
  AddEnumerated({3, "gamma", 14, "PC-A", "guid-a"});
  AddDevice({9, "catalogue only", 14});
  GlobalListPtr byName = ListOk(&GetEnumeratedDevicesByName, nullptr);
  ASSERT_NE(byName, nullptr);
  // Sorting ignores case, so "Alpha" comes before "beta".
  EXPECT_EQ(NamesOf(*byName), (Names{"Alpha", "beta", "gamma"}));
  EXPECT_EQ(byName->dwTotalCount, 3u);
  // Index 1 is "beta". Its DeviceId is its enumerated id 1, its type name comes from type 1, and
  // its authentication status reads as 0.
  EXPECT_EQ(+byName->vtDevices[1].DeviceId, 1);
  EXPECT_STREQ(byName->vtDevices[1].DevTypeName, "USB Storage");
  EXPECT_EQ(+byName->vtDevices[1].AuthenticationStatus, 0);

  // The policy is ignored; the search covers computer, device and type names.
  DC_DEVICE_FILTER filter = Filter(5, "usb");
  byName = ListOk(&GetEnumeratedDevicesByName, &filter);
  ASSERT_NE(byName, nullptr);
  // Only beta is of type "USB Storage", and no computer or device name contains "usb". The search
  // keeps just beta, and the total drops to one.
  EXPECT_EQ(NamesOf(*byName), (Names{"beta"}));
  EXPECT_EQ(byName->dwTotalCount, 1u);

  // There is one group per type, four here. Only enumerated devices fill them: Alpha and gamma
  // under type 14, beta under type 1. Catalogue device 9 is not counted.
  TypeListPtr byType = ListOk(&GetEnumeratedDevicesByDeviceType, nullptr);
  ASSERT_NE(byType, nullptr);
  ASSERT_EQ(byType->vtDevices.size(), 4u);
  EXPECT_EQ(byType->vtDevices[2].vtDevices.size(), 2u);  // Mobile phone
  EXPECT_EQ(byType->vtDevices[3].vtDevices.size(), 1u);  // USB Storage
}

TEST_F(EnumeratedTest, ByNameSortedByModelFailsWithNine) {
  AddEnumerated({1, "a", 14});
  DC_DEVICE_FILTER filter = Filter();
  filter.bySortColumn = 5;
  bool bOk = true;
  DWORD dwError = 0;
  // Sort column 5 makes the list by name fail with 9, yet the list still comes back with its total
  // already set to 1.
  GlobalListPtr list = CallList(&GetEnumeratedDevicesByName, &filter, &bOk, &dwError);
  EXPECT_FALSE(bOk);
  EXPECT_EQ(dwError, 9u);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->dwTotalCount, 1u);
}

TEST_F(EnumeratedTest, FilteredListByComputerFillsEveryGroup) {
  AddEnumerated({1, "a", 14, "PC-A", "guid-a"});
  AddEnumerated({2, "b", 14, "PC-B", "guid-b"});
  AddEnumerated({3, "c", 1, "PC-B", "guid-b"});
  struct Case {
    const char* pszGuid;
    const char* pszSearch;
    DWORD dwTotal;
    std::vector<size_t> vtFilled;
  } cases[] = {{"", "", 2, {1, 2}},
               {"", "usb", 1, {1}},
               {"guid-b", "", 2, {2}},
               {"guid-b", "usb", 1, {1}},
               {"guid-x", "", 0, {}}};
  // With no GUID, PC-A holds a and PC-B holds b and c, giving {1, 2}. "usb" keeps only c, which is
  // type 1. Naming guid-b keeps only PC-B's group, and an unknown GUID gives no groups and a total
  // of 0.
  for (const Case& c : cases) {
    DC_DEVICE_FILTER filter = Filter(0, c.pszSearch);
    std::strcpy(filter.szComputerGuid, c.pszGuid);
    ComputerListPtr list = ListOk(&GetEnumeratedDevicesByComputer, &filter);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->dwTotalCount, c.dwTotal) << c.pszGuid << "/" << c.pszSearch;
    std::vector<size_t> vtFilled;
    // The size of every group is compared, so a group left empty would show up as 0.
    for (const DC_COMPUTER_DEVICES& g : list->vtDevices) vtFilled.push_back(g.vtDevices.size());
    EXPECT_EQ(vtFilled, c.vtFilled) << c.pszGuid << "/" << c.pszSearch;
  }
}

}  // namespace
}  // namespace polsett_test
