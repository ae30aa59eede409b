// Equality of the records of the sections that select from global
// catalogues (application control, device control, file activity monitor,
// DLP and the scheduled DLP scan), member by member, lists in order.
#ifndef MIRELUND_POLSETT_TEST_CATALOGUE_SECTION_EQ_H
#define MIRELUND_POLSETT_TEST_CATALOGUE_SECTION_EQ_H

#include <functional>
#include <string>
#include <tuple>

#include "polsett/sections/appctrl_records.h"
#include "polsett/sections/devctrl_records.h"
#include "polsett/dlp/dlp_records.h"
#include "polsett/sections/fam_records.h"
#include "section_eq.h"

namespace polsett_test {

// The members of a record as one comparable tuple; packed fields are
// copied out, so no reference to an unaligned member is formed.
inline auto Members(const APPCTRL_APPLICATION_STATUS& r) {
  // Each member is copied out: the braces make prvalue copies of dwId and AccessStatus, and
  // make_tuple stores values. The name is read as all 50 of its code units, terminator and
  // everything after it included. So two names that agree up to their terminator but differ in
  // later units compare unequal.
  return std::make_tuple(DWORD{r.dwId}, std::u16string(r.wszName, r.wszName + 50),
                         BYTE{r.AccessStatus});
}
// make_tuple copies dwId, the name and AccessStatus. It unwraps std::cref into a const reference,
// so vtApplications is compared in place and not copied. The list is compared element by element,
// in order, with the application status equality defined below.
inline auto Members(const APPCTRL_SUBCATEGORY_STATUS& r) {
  return std::make_tuple(r.dwId, std::u16string(r.wszName, r.wszName + 50), r.AccessStatus,
                         std::cref(r.vtApplications));
}
// Same shape one level up. Comparing vtSubCategories recurses through each subcategory's
// applications, so one differing application makes the whole categories unequal.
inline auto Members(const APPCTRL_CATEGORY_STATUS& r) {
  return std::make_tuple(r.dwId, std::u16string(r.wszName, r.wszName + 50), r.AccessStatus,
                         std::cref(r.vtSubCategories));
}
// std::tie holds references to all three members. vtCategories is compared in order through the
// category equality, and so down to every application.
inline auto Members(const APPLICATION_CONTROL_SETTINGS& r) {
  return std::tie(r.BlockUnauthApps, r.NotifyUser, r.vtCategories);
}
// vtAuthWiFi is compared with the byte-wise DC_AUTH_WIFI equality at the end of this header, not
// member by member.
inline auto Members(const DC_DEVICE_TYPE& r) {
  return std::tie(r.DevTypeId, r.Permissions, r.ValidPermissions, r.WiFiConType, r.vtAuthWiFi);
}
inline auto Members(const DC_DEVICE_CATEGORY& r) {
  return std::tie(r.CategoryId, r.CategoryStatus, r.vtDevTypes);
}
// vtDevExceptions is compared through the byte-wise DC_DEVICE_EXCEPTION equality defined below.
// vtCategories goes through category and then device type equality.
inline auto Members(const DEVICE_CONTROL_SETTINGS& r) {
  return std::tie(r.DeviceControl, r.vtCategories, r.vtDevExceptions);
}
inline auto Members(const FAM_EXTENSION& r) {
  return std::tie(r.ExtensionId, r.ExtensionName, r.SelectedDrives);
}
// vtExtensions is compared in order through FAM_EXTENSION equality. Two categories holding the
// same extensions in a different order are unequal.
inline auto Members(const FAM_CATEGORY& r) {
  return std::tie(r.CategoryId, r.Status, r.CategoryName, r.vtExtensions);
}
// Tuple comparison checks the members left to right and stops at the first difference.
// vtCategories recurses into categories and their extensions, and vtExclusionPaths is compared as
// a whole list in order.
inline auto Members(const FAM_SETTINGS& r) {
  return std::tie(r.FileActMonitor, r.SelectedDrives, r.EvtForRemovableDrives,
                  r.EvtForNetworkDrives, r.EvtForLocalDrives, r.MntrAllFiles,
                  r.FilesWithoutExtensions, r.vtCategories, r.vtExclusionPaths);
}
inline auto Members(const DLP_DICTIONARY_STATUS& r) {
  return std::tie(r.DictionaryId, r.DictionaryName, r.Keywords, r.KeywordCount, r.status);
}
inline auto Members(const DLP_APP_WHITELIST_STATUS& r) {
  return std::tie(r.LocalAppId, r.Application, r.vtApplicationId, r.ApplicationName,
                  r.OsPlatformId, r.status);
}
inline auto Members(const DLP_NETSHARE_WHITELIST_STATUS& r) {
  return std::tie(r.id, r.folder_path, r.subfolder_flag, r.status);
}
inline auto Members(const DLP_DOMAIN_WHITELIST_STATUS& r) {
  return std::tie(r.domain_id, r.domain_name, r.status);
}
inline auto Members(const DLP_APPLICATION_STATUS& r) {
  return std::tie(r.LocalAppId, r.AppName, r.Platform, r.status, r.vtApplicationId);
}
inline auto Members(const DLP_APP_CATEGORY_STATUS& r) {
  return std::tie(r.CategoryId, r.CategoryName, r.status, r.vtApplications);
}
inline auto Members(const DLP_FILE_TYPE_STATUS& r) {
  return std::tie(r.FileTypeId, r.FileTypeName, r.status, r.vtMimeTypes);
}
inline auto Members(const DLP_CDATA_COUNTRY_STATUS& r) {
  return std::tie(r.CountryId, r.CountryName, r.CountryCode, r.status);
}
// Each of the three lists is compared by size and then element by element in order, through its
// element type's equality.
inline auto Members(const DLP_CATEGORY_STATUS& r) {
  return std::tie(r.Id, r.Name, r.status, r.vtFileTypes, r.vtSubCategories, r.vtCountries);
}
inline auto Members(const DLP_SCAN_PATH& r) { return std::tie(r.ExcludeInclude, r.Path); }
// Every flag, the action and all six lists count, so two settings that differ in any one of them
// are unequal. Each list is compared in order.
inline auto Members(const DLP_SETTINGS& r) {
  return std::tie(r.EnableDLP, r.DisablePrintScreen, r.MntrRemovableDrives, r.MntrNetworkShare,
                  r.MntrClipboard, r.MntrApplication, r.MntrFileTypes, r.MntrConfData,
                  r.MntrDictionary, r.EnablePrompt, r.EnableDomainWhiteList,
                  r.EnableAppWhiteList, r.MntrPrinter, r.EnableNetShareWhiteList,
                  r.EnableEmailScanOverSSL, r.Action, r.vtAppCategories, r.vtFileTypeCategories,
                  r.vtCDataCategories, r.MatchWholeWord, r.MatchCase, r.vtDictionaries,
                  r.vtAppWhiteList, r.vtDomainWhiteList, r.vtNetShareWhiteList);
}
// SchdCommon is not in this tuple. The SCHD_DLP_SCAN_SETTINGS equality below compares it byte for
// byte before comparing these members.
inline auto Members(const SCHD_DLP_SCAN_SETTINGS& r) {
  return std::tie(r.ScanMode, r.vtScanPaths, r.vtExclusions, r.vtFileTypes, r.vtCDataCategories,
                  r.MatchWholeWord, r.MatchCase, r.vtDictionaries, r.ScanPriority);
}

}  // namespace polsett_test

// Expands to an operator== at the scope where the macro is used, outside polsett_test, that
// compares the two member tuples. A record needs its Members overload declared above before the
// macro is expanded for it.
#define POLSETT_TEST_MEMBER_EQ(Record)                                  \
  inline bool operator==(const Record& a, const Record& b) {           \
    return polsett_test::Members(a) == polsett_test::Members(b);        \
  }

// One equality per record listed here. SCHD_DLP_SCAN_SETTINGS is left out because its equality
// must also compare SchdCommon. DC_AUTH_WIFI and DC_DEVICE_EXCEPTION are left out because they are
// compared byte for byte.
POLSETT_TEST_MEMBER_EQ(APPCTRL_APPLICATION_STATUS)
POLSETT_TEST_MEMBER_EQ(APPCTRL_SUBCATEGORY_STATUS)
POLSETT_TEST_MEMBER_EQ(APPCTRL_CATEGORY_STATUS)
POLSETT_TEST_MEMBER_EQ(APPLICATION_CONTROL_SETTINGS)
POLSETT_TEST_MEMBER_EQ(DC_DEVICE_TYPE)
POLSETT_TEST_MEMBER_EQ(DC_DEVICE_CATEGORY)
POLSETT_TEST_MEMBER_EQ(DEVICE_CONTROL_SETTINGS)
POLSETT_TEST_MEMBER_EQ(FAM_EXTENSION)
POLSETT_TEST_MEMBER_EQ(FAM_CATEGORY)
POLSETT_TEST_MEMBER_EQ(FAM_SETTINGS)
POLSETT_TEST_MEMBER_EQ(DLP_DICTIONARY_STATUS)
POLSETT_TEST_MEMBER_EQ(DLP_APP_WHITELIST_STATUS)
POLSETT_TEST_MEMBER_EQ(DLP_NETSHARE_WHITELIST_STATUS)
POLSETT_TEST_MEMBER_EQ(DLP_DOMAIN_WHITELIST_STATUS)
POLSETT_TEST_MEMBER_EQ(DLP_APPLICATION_STATUS)
POLSETT_TEST_MEMBER_EQ(DLP_APP_CATEGORY_STATUS)
POLSETT_TEST_MEMBER_EQ(DLP_FILE_TYPE_STATUS)
POLSETT_TEST_MEMBER_EQ(DLP_CDATA_COUNTRY_STATUS)
POLSETT_TEST_MEMBER_EQ(DLP_CATEGORY_STATUS)
POLSETT_TEST_MEMBER_EQ(DLP_SCAN_PATH)
POLSETT_TEST_MEMBER_EQ(DLP_SETTINGS)

// The common schedule part byte for byte, the rest member by member.
inline bool operator==(const SCHD_DLP_SCAN_SETTINGS& a, const SCHD_DLP_SCAN_SETTINGS& b) {
  // The && skips the member comparison when the schedule bytes already differ.
  return polsett_test::SameBytes(a.SchdCommon, b.SchdCommon) &&
         polsett_test::Members(a) == polsett_test::Members(b);
}
// The whole record is compared through SameBytes, with no member tuple.
inline bool operator==(const DC_AUTH_WIFI& a, const DC_AUTH_WIFI& b) {
  return polsett_test::SameBytes(a, b);
}
// Compared as raw bytes, like DC_AUTH_WIFI.
inline bool operator==(const DC_DEVICE_EXCEPTION& a, const DC_DEVICE_EXCEPTION& b) {
  return polsett_test::SameBytes(a, b);
}

#endif
