// The settings and catalogue records: every size is asserted where the
// record is declared (the headers compile into this program); here, the
// constructor defaults that are not zero, and that a packed record's other
// bytes start zero.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "polsett/records.h"

namespace {

// One expectation: the field's name for the failure message, a call that default-constructs the
// record and reads the field, and the value the field must start with. Reading through uint64_t
// lets fields of every unsigned width share one table.
struct DefaultCase {
  const char* pszField;
  std::function<uint64_t()> value;
  uint64_t ullExpected;
};

// Only fields whose default is not zero are listed: 2 for DLP_SETTINGS.Action and 1 for every
// other. Nested fields also appear through their outer record, so an outer constructor that
// overwrote its member's default would fail here.
const DefaultCase kDefaults[] = {
    {"EMAIL_ATTACHMENT_SETTINGS.BlockAttachmentType",
     [] { return EMAIL_ATTACHMENT_SETTINGS().BlockAttachmentType; }, 1},
    {"EMAIL_SETTINGS.AttachmentSettings.BlockAttachmentType",
     [] { return EMAIL_SETTINGS().AttachmentSettings.BlockAttachmentType; }, 1},
    {"FIREWALL_EXCEPTION.ApplicationType", [] { return FIREWALL_EXCEPTION().ApplicationType; }, 1},
    {"WEBSEC_INTERNET_ACCESS_SETTINGS.AllowInternetAccessType",
     [] { return WEBSEC_INTERNET_ACCESS_SETTINGS().AllowInternetAccessType; }, 1},
    {"WEBSECURITY_SETTINGS.stInternetAccess.AllowInternetAccessType",
     [] { return WEBSECURITY_SETTINGS().stInternetAccess.AllowInternetAccessType; }, 1},
    {"SCHD_APPCTRL_SETTINGS.ScanPriority", [] { return SCHD_APPCTRL_SETTINGS().ScanPriority; }, 1},
    {"SCHD_VULSCAN_SETTINGS.ScanPriority", [] { return SCHD_VULSCAN_SETTINGS().ScanPriority; }, 1},
    {"SCHD_PATCH_MANAGEMENT_SETTINGS.ScanPriority",
     [] { return SCHD_PATCH_MANAGEMENT_SETTINGS().ScanPriority; }, 1},
    {"CUSTOMIZED_APPLICATION.dwAppType", [] { return CUSTOMIZED_APPLICATION().dwAppType; }, 1},
    {"CUSTOM_APP_ENTRY.dwAppType", [] { return CUSTOM_APP_ENTRY().dwAppType; }, 1},
    {"DC_DEVICE_INFO.AddedAs", [] { return DC_DEVICE_INFO().AddedAs; }, 1},
    {"DC_GLOBAL_DEVICE_INFO.AddedAs", [] { return DC_GLOBAL_DEVICE_INFO().AddedAs; }, 1},
    {"DC_DEVTYPE_DEVICE_INFO.AddedAs", [] { return DC_DEVTYPE_DEVICE_INFO().AddedAs; }, 1},
    {"DC_COMPUTER_DEVICE_INFO.AddedAs", [] { return DC_COMPUTER_DEVICE_INFO().AddedAs; }, 1},
    {"DC_DEVICE_EXCEPTION.AddedAs", [] { return DC_DEVICE_EXCEPTION().AddedAs; }, 1},
    {"DC_DEVICE_TYPE.WiFiConType", [] { return DC_DEVICE_TYPE().WiFiConType; }, 1},
    {"DLP_SETTINGS.Action", [] { return DLP_SETTINGS().Action; }, 2},
    {"SCHD_DLP_SCAN_SETTINGS.ScanMode", [] { return SCHD_DLP_SCAN_SETTINGS().ScanMode; }, 1},
    {"DLP_OD_SETTINGS.ScanMode", [] { return DLP_OD_SETTINGS().ScanMode; }, 1},
    {"DLP_APP_WHITELIST_ENTRY.OsPlatformId", [] { return DLP_APP_WHITELIST_ENTRY().OsPlatformId; }, 1},
    {"DLP_APP_WHITELIST_STATUS.OsPlatformId",
     [] { return DLP_APP_WHITELIST_STATUS().OsPlatformId; }, 1},
};

// EXPECT rather than ASSERT, so one run reports every wrong default, each named by its field.
TEST(PolsettRecords, NonZeroConstructorDefaults) {
  for (const DefaultCase& c : kDefaults) EXPECT_EQ(c.value(), c.ullExpected) << c.pszField;
}

// The bytes of a constructed packed record, with the default bytes at
// nOffset (nCount of them) cleared again: what is left must be zero.
template <typename R>
std::vector<unsigned char> BytesBesides(size_t nOffset, size_t nCount) {
  // Built by the record's own constructor, so both the defaults and the zeroing come from it.
  const R record;
  std::vector<unsigned char> bytes(sizeof(R));
  // The copy is taken byte for byte, so any byte the constructor leaves non-zero shows up in the
  // comparison.
  std::memcpy(bytes.data(), &record, sizeof(R));
  // Only the default's bytes are cleared: for DC_DEVICE_INFO the sizeof(DWORD) bytes at the offset
  // of AddedAs. With nOffset 0 and nCount 0 nothing is cleared, and the whole record must be zero.
  for (size_t i = nOffset; i < nOffset + nCount; ++i) bytes[i] = 0;
  return bytes;
}

struct ZeroCase {
  const char* pszRecord;
  std::vector<unsigned char> bytes;
};

TEST(PolsettRecords, PackedRecordsStartZeroBesidesTheirDefaults) {
  // For the three schedule records whose ScanPriority defaults to 1, only the last byte is
  // cleared, so that default is expected to sit there.
  const size_t kLast = 1;
  // The other records are cleared either nowhere or at the DWORD field whose default kDefaults
  // lists, so every other byte must start zero.
  const ZeroCase cases[] = {
      {"SCHD_COMMON_SETTINGS", BytesBesides<SCHD_COMMON_SETTINGS>(0, 0)},
      {"SCHD_CLIENTSCAN_SETTINGS", BytesBesides<SCHD_CLIENTSCAN_SETTINGS>(0, 0)},
      {"SCHD_APPCTRL_SETTINGS",
       BytesBesides<SCHD_APPCTRL_SETTINGS>(sizeof(SCHD_APPCTRL_SETTINGS) - kLast, kLast)},
      {"SCHD_TUNEUP_SETTINGS", BytesBesides<SCHD_TUNEUP_SETTINGS>(0, 0)},
      {"SCHD_VULSCAN_SETTINGS",
       BytesBesides<SCHD_VULSCAN_SETTINGS>(sizeof(SCHD_VULSCAN_SETTINGS) - kLast, kLast)},
      {"SCHD_PATCH_MANAGEMENT_SETTINGS",
       BytesBesides<SCHD_PATCH_MANAGEMENT_SETTINGS>(sizeof(SCHD_PATCH_MANAGEMENT_SETTINGS) - kLast,
                                                    kLast)},
      {"GENERAL_SETTINGS", BytesBesides<GENERAL_SETTINGS>(0, 0)},
      {"INTERNET_SETTINGS", BytesBesides<INTERNET_SETTINGS>(0, 0)},
      {"EXTERNALDRIVESDEVICES_SETTINGS", BytesBesides<EXTERNALDRIVESDEVICES_SETTINGS>(0, 0)},
      {"WEBSEC_WEB_CATEGORY", BytesBesides<WEBSEC_WEB_CATEGORY>(0, 0)},
      {"SCAN_EXCLUSION", BytesBesides<SCAN_EXCLUSION>(0, 0)},
      {"FIREWALL_ICMP_STATUS", BytesBesides<FIREWALL_ICMP_STATUS>(0, 0)},
      {"CUSTOM_APP_SIGNATURE", BytesBesides<CUSTOM_APP_SIGNATURE>(0, 0)},
      {"CUSTOM_APP_ENTRY",
       BytesBesides<CUSTOM_APP_ENTRY>(offsetof(CUSTOM_APP_ENTRY, dwAppType), sizeof(DWORD))},
      {"DC_DEVICE_INFO",
       BytesBesides<DC_DEVICE_INFO>(offsetof(DC_DEVICE_INFO, AddedAs), sizeof(DWORD))},
      {"DC_DEVICE_FILTER", BytesBesides<DC_DEVICE_FILTER>(0, 0)},
      {"DC_DEVICE_EXCEPTION",
       BytesBesides<DC_DEVICE_EXCEPTION>(offsetof(DC_DEVICE_EXCEPTION, AddedAs), sizeof(DWORD))},
      {"DC_AUTH_WIFI", BytesBesides<DC_AUTH_WIFI>(0, 0)},
      {"IDSIPS_SETTINGS", BytesBesides<IDSIPS_SETTINGS>(0, 0)},
      {"APPCTRL_APPLICATION_STATUS", BytesBesides<APPCTRL_APPLICATION_STATUS>(0, 0)},
      {"ALL_POLICY_SETTINGS", BytesBesides<ALL_POLICY_SETTINGS>(0, 0)},
      {"POLICY_SETTINGS_FILTER", BytesBesides<POLICY_SETTINGS_FILTER>(0, 0)},
  };
  // Each case's bytes are checked against an all-zero vector of the same length; the record's name
  // marks any failure.
  for (const ZeroCase& c : cases) {
    EXPECT_EQ(c.bytes, std::vector<unsigned char>(c.bytes.size(), 0)) << c.pszRecord;
  }
}

}  // namespace
