// The device-catalogue tests: "rizuvu.db" of the settings fixture with the
// device tables (catalogue, types 1, 3, 5 and 14, enumerated devices and
// their summary, device exceptions, device-control settings) and helpers
// that write their rows directly.
#ifndef MIRELUND_POLSETT_DEVICES_TEST_FIXTURE_H
#define MIRELUND_POLSETT_DEVICES_TEST_FIXTURE_H

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "polsett/devices/device_records.h"
#include "polsett_fixture.h"

namespace polsett_test {

// A device row as a test writes it: the id, name, type, computer and
// status, and the rest by the setters (serial number "sn<id>" and GUID
// "g<id>" unless set).
struct StoredDevice {
  StoredDevice(int nIdIn, std::string strNameIn = "", int nTypeIn = 14,
               std::string strComputerIn = "PC-A", std::string strComputerGuidIn = "guid-a",
               int nStatusIn = 1)
      : nId(nIdIn),
        strName(std::move(strNameIn)),
        nType(nTypeIn),
        strComputer(std::move(strComputerIn)),
        strComputerGuid(std::move(strComputerGuidIn)),
        nStatus(nStatusIn) {}
  StoredDevice& Model(const std::string& strValue, int nAddedAsValue = 1) {
    strModel = strValue;
    nAddedAs = nAddedAsValue;
    return *this;
  }
  StoredDevice& Serial(const std::string& strValue) {
    strSerial = strValue;
    return *this;
  }
  StoredDevice& Guid(const std::string& strValue) {
    strGuid = strValue;
    return *this;
  }

  int nId;
  std::string strName;
  int nType;
  std::string strComputer;
  std::string strComputerGuid;
  int nStatus;
  std::string strModel;
  int nAddedAs = 1;
  std::string strSerial;
  std::string strGuid;
  int64_t llDetectTime = 1700000000;
};

// The lists the exports allocate, freed with a typed delete.
using GlobalListPtr = std::unique_ptr<DC_GLOBAL_DEVICE_LIST>;
using TypeListPtr = std::unique_ptr<DC_DEVTYPE_DEVICE_LIST>;
using ComputerListPtr = std::unique_ptr<DC_COMPUTER_DEVICE_LIST>;

// A list export and the list of one call of it, with its result and code.
template <typename List>
using ListExport = bool (*)(List**, const DC_DEVICE_FILTER*, DWORD*);

template <typename List>
std::unique_ptr<List> CallList(ListExport<List> pfnExport, const DC_DEVICE_FILTER* pFilter,
                               bool* pbOk, DWORD* pdwError) {
  List* pList = nullptr;
  *pbOk = pfnExport(&pList, pFilter, pdwError);
  return std::unique_ptr<List>(pList);
}

// A call that must give TRUE and 0.
template <typename List>
std::unique_ptr<List> ListOk(ListExport<List> pfnExport, const DC_DEVICE_FILTER* pFilter) {
  bool bOk = false;
  DWORD dwError = 99;
  std::unique_ptr<List> list = CallList(pfnExport, pFilter, &bOk, &dwError);
  EXPECT_TRUE(bOk);
  EXPECT_EQ(dwError, 0u);
  EXPECT_NE(list, nullptr);
  return list;
}

// A filter that filters, with the given policy and search text.
DC_DEVICE_FILTER Filter(WORD wPolicyId = 0, const std::string& strSearch = "");

// A device as a caller hands it to the writers.
DC_GLOBAL_DEVICE_INFO NewDevice(const std::string& strName, BYTE byType,
                                const std::string& strSerial, DWORD dwAddedAs = 1,
                                const std::string& strModel = "");

class DevicesTest : public PolsettTest {
 protected:
  void SetUp() override;

  // Every table of the device catalogue, created on db.
  static void CreateDeviceTables(CppSQLite3DB& db);

  void AddDevice(const StoredDevice& device);
  // The same row in DcEnumDevices (EnumDevId the id; no status, model).
  void AddEnumerated(const StoredDevice& device);
  void AddException(int nPolicyId, int nDeviceId, int nPermissions = 1);
  void SetDeviceControl(int nPolicyId, int nOn);

  // The device names of a list by name, in order.
  static std::vector<std::string> NamesOf(const DC_GLOBAL_DEVICE_LIST& list);
};

}  // namespace polsett_test

#endif
