// A whole client record made from the few values a test cares about, every
// other field set to a value of its own (so a field that is lost or
// swapped on its way through the database shows), and the comparison of
// two records as they read back.
//
//   CLIENTTABLEREC rec = clientrec_test::MakeClientRecord({"guid-1"});
//   ... write it, read it back into `back` ...
//   EXPECT_TRUE(clientrec_test::SameRecord(rec, back));
#ifndef MIRELUND_TEST_CLIENT_RECORD_BUILDER_H
#define MIRELUND_TEST_CLIENT_RECORD_BUILDER_H

#include <gtest/gtest.h>

#include <common/timeconv.h>
#include <platform/win32.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "internal/records.h"

namespace clientrec_test {

// Builds a CLIENTTABLEREC whose every byte is fixed by a ClientValues and its seed, and compares
// two such records byte for byte. MakeClientRecord zeroes the record, then FillAgent, FillOs and
// FillAv write each part, taking the chosen values from ClientValues and deriving every other
// field from the seed. The SetWide, SetText and SetBytes helpers clear or fill a whole fixed
// field, so no stale byte remains. SameRecord runs both records through Comparable, which clears
// what readers do not store, before reporting the first byte that differs.
struct ClientValues {
  std::string guid;
  std::u16string computerName = u"PC-0001";
  WORD groupId = 1;
  DWORD status = 1;     // online
  WORD osPlatform = 0;  // Windows
  DWORD osMajor = 10;
  DWORD osMinor = 0;
  BYTE productType = 1;  // workstation
  WORD osId = 100;
  std::u16string osVersion = u"Windows 10 Pro";
  DWORD ipAddress = 0x0A01A8C0;         // 192.168.1.10
  DWORD ipFromClient = 0x0B01A8C0;      // 192.168.1.11
  DWORD ipFromProxy = 0x0C01A8C0;       // 192.168.1.12
  int64_t connectionTime = 1600000000;  // with seconds
  BYTE seed = 1;                        // varies every value the fields above leave open
};

// Offsets the OS version record keeps its numbers and product type at.
constexpr size_t kVersionMajorOffset = 0;
constexpr size_t kVersionMinorOffset = 4;
constexpr size_t kProductTypeOffset = 278;

// Clears all cchField units, then copies at most cchField - 1 of them, so the last unit always
// stays a terminator and longer text is cut; "PC-0001" in a 260-unit field copies 14 bytes and
// leaves the rest zero.
inline void SetWide(void* pvField, size_t cchField, const std::u16string& text) {
  std::memset(pvField, 0, cchField * sizeof(char16_t));
  std::memcpy(pvField, text.data(), std::min(text.size(), cchField - 1) * sizeof(char16_t));
}

// Reads the whole field and cuts at the first null; with no null, find gives npos and all cchField
// units are kept.
inline std::u16string WideText(const void* pvField, size_t cchField) {
  std::u16string text(cchField, u'\0');
  std::memcpy(&text[0], pvField, cchField * sizeof(char16_t));
  return text.substr(0, text.find(u'\0'));
}

// The byte-string counterpart of SetWide: the field is cleared, and at most cbField - 1 bytes are
// copied, so it stays terminated.
inline void SetText(char* pszField, size_t cbField, const std::string& text) {
  std::memset(pszField, 0, cbField);
  std::memcpy(pszField, text.data(), std::min(text.size(), cbField - 1));
}

// Each byte is seed * 31 + i * 7 + 1 wrapped to a byte; seed 1 gives 32, 39, 46, and so on. Fields
// filled from different seeds hold different patterns, so a swap between them shows.
inline void SetBytes(void* pvField, size_t cbField, BYTE seed) {
  BYTE* p = static_cast<BYTE*>(pvField);
  for (size_t i = 0; i < cbField; ++i) p[i] = static_cast<BYTE>(seed * 31 + i * 7 + 1);
}

// A date from seconds since 1970 UTC; 0 leaves the date zero.
inline void SetDate(RECORD_DATE& date, int64_t llTime, bool bWithSeconds) {
  // Starting from a zeroed SYSTEMTIME makes a time of 0 or below leave every date field zero.
  SYSTEMTIME st = {};
  if (llTime > 0) {
    if (bWithSeconds) {
      ConvertTime64ToSystemTime(llTime, &st);
    } else {
      ConvertTime64ToSystemTimeWithoutSeconds(llTime, &st);
    }
  }
  // Only date.time is written; the date's other bytes keep whatever MakeClientRecord's memset
  // left.
  std::memcpy(&date.time, &st, sizeof(st));
}

// Every field not taken from v is offset by the seed, wrapping as a BYTE where the field is one,
// so records of different seeds differ in each field.
inline void FillAgent(CLIENTAGENTINFO& a, const ClientValues& v) {
  const BYTE s = v.seed;
  SetText(a.guid, sizeof(a.guid), v.guid);
  SetWide(a.computer_name, 260, v.computerName);
  // The letter is 'A' + s % 26, so seed 1 gives "DOMAIN-B".
  SetWide(a.domain_name, 260, u"DOMAIN-" + std::u16string(1, static_cast<char16_t>(u'A' + s % 26)));
  SetBytes(a.username, sizeof(a.username), s);
  a.ip_address = v.ipAddress;
  WORD groups[8] = {0xFE80, 0, 0, 0, 0x0202, 0xB3FF, 0xFE1E, static_cast<WORD>(0x8300 + s)};
  std::memcpy(a.ip_v6_address, groups, sizeof(groups));
  a.client_type = 0x10u + s;
  a.client_port = 5400u + s;
  a.client_status = v.status;
  // connection_time keeps its seconds and info_time does not, matching the flags Comparable passes
  // for these two dates.
  SetDate(a.connection_time, v.connectionTime, true);
  SetDate(a.info_time, v.connectionTime + 3600 + s, false);
  a.exclusion = 3u + s;
  a.offline_task = (INT64{1} << 40) | s;
  a.GroupId = v.groupId;
  SetBytes(a.version, sizeof(a.version), static_cast<BYTE>(s + 1));
  a.ip_address_from_client = v.ipFromClient;
  SetText(a.macid1, sizeof(a.macid1), "00:11:22:33:44:0" + std::to_string(s % 10));
  SetText(a.macid2, sizeof(a.macid2), "00:11:22:33:44:1" + std::to_string(s % 10));
  SetText(a.macid3, sizeof(a.macid3), "00:11:22:33:44:2" + std::to_string(s % 10));
  a.boot_scan_mode = static_cast<BYTE>(2 + s);
  a.roaming_client = static_cast<BYTE>(4 + s);
  SetBytes(a.rp_state_id, sizeof(a.rp_state_id), static_cast<BYTE>(s + 2));
  a.is_roaming_state = static_cast<BYTE>(1 + s);
  a.rp_connection_time = 1500000000 + s;
  a.ip_add_from_rp_client = v.ipFromProxy;
  a.policy_status = static_cast<BYTE>(5 + s);
  SetBytes(a.clnt_special_sp_version, sizeof(a.clnt_special_sp_version), static_cast<BYTE>(s + 3));
  a.clnt_disconnected_on = static_cast<BYTE>(6 + s);
  a.client_inst_netwk = static_cast<BYTE>(7 + s);
}

inline void FillOs(CLIENTOSINFO& o, const ClientValues& v) {
  const BYTE s = v.seed;
  o.OsPlatform = v.osPlatform;
  SetWide(o.OsVersion, 260, v.osVersion);
  // The whole VersionStruct is filled with the pattern first, and only then are the major and
  // minor numbers and the product type written over it at their offsets; in the other order the
  // pattern would overwrite them.
  SetBytes(o.VersionStruct, sizeof(o.VersionStruct), static_cast<BYTE>(s + 4));
  std::memcpy(o.VersionStruct + kVersionMajorOffset, &v.osMajor, sizeof(DWORD));
  std::memcpy(o.VersionStruct + kVersionMinorOffset, &v.osMinor, sizeof(DWORD));
  o.VersionStruct[kProductTypeOffset] = v.productType;
  SetDate(o.SystemDate, v.connectionTime + 7200, false);
  o.Locale = 0x0409u + s;
  o.Language = 0x0407u + s;
  SetWide(o.MailClient, 260, u"Mail client");
  SetBytes(o.MailClientVersion, sizeof(o.MailClientVersion), static_cast<BYTE>(s + 5));
  SetWide(o.Browser, 260, u"Browser");
  SetBytes(o.BrowserVersion, sizeof(o.BrowserVersion), static_cast<BYTE>(s + 6));
  o.OsID = v.osId;
  SetBytes(o.OS_Reserved, sizeof(o.OS_Reserved), static_cast<BYTE>(s + 7));
}

inline void FillAv(CLIENTAVINFO& av, const ClientValues& v) {
  const BYTE s = v.seed;
  av.InstallationStatus = 1;
  SetText(av.InstallerLog, sizeof(av.InstallerLog), "inst" + std::to_string(s) + ".log");
  SetWide(av.ProductName, 260, u"Endpoint protection");
  SetBytes(av.ProductVersion, sizeof(av.ProductVersion), static_cast<BYTE>(s + 8));
  // Each date lies a different distance from connectionTime, so two dates swapped on the way
  // through the database do not compare equal.
  SetDate(av.InstallationDate, v.connectionTime - 86400, false);
  SetDate(av.VdbDate, v.connectionTime - 3600, false);
  // These three dates keep seconds and differ from each other by one second, so Comparable leaves
  // their seconds in place.
  SetDate(av.LastScanDate, v.connectionTime - 61, true);
  SetDate(av.LastTuneUpDate, v.connectionTime - 62, true);
  SetDate(av.LastVulnerabilityScanDate, v.connectionTime - 63, true);
  av.ModuleStatus = 0x441u + s;
  SetText(av.SettingFilename, sizeof(av.SettingFilename), "sett" + std::to_string(s) + ".dat");
  SetText(av.LogFilename, sizeof(av.LogFilename), "log" + std::to_string(s) + ".txt");
  av.PrevVirusCount = 10u + s;
  av.NewVirusCount = 20u + s;
  av.PostInstallAction = 2u + s;
  SetBytes(av.AV_Reserved, sizeof(av.AV_Reserved), static_cast<BYTE>(s + 9));
}

inline CLIENTTABLEREC MakeClientRecord(const ClientValues& values) {
  CLIENTTABLEREC rec;
  // Zeroing first fixes padding and every field that the Fill functions leave unset, which the
  // byte comparison needs.
  std::memset(&rec, 0, sizeof(rec));
  FillAgent(rec.AgentInfo, values);
  FillOs(rec.OSInfo, values);
  FillAv(rec.AVInfo, values);
  return rec;
}

// What no reader writes: fillers, reserved bytes, milliseconds and the
// seconds of the minute-precision dates, cleared in a copy.
inline void ClearDateExtras(RECORD_DATE& date, bool bMinutes) {
  // Milliseconds and reserved are always cleared; seconds are cleared only for a date stored to
  // the minute.
  date.time.wMilliseconds = 0;
  date.reserved = 0;
  if (bMinutes) date.time.wSecond = 0;
}

// Takes the record by value, so the caller's record is unchanged. The minute flag passed for each
// date is the opposite of the bWithSeconds that SetDate used for it.
inline CLIENTTABLEREC Comparable(CLIENTTABLEREC rec) {
  CLIENTAGENTINFO& a = rec.AgentInfo;
  std::memset(a.GroupIdPad, 0, sizeof(a.GroupIdPad));
  std::memset(a.Agent_Reserved, 0, sizeof(a.Agent_Reserved));
  ClearDateExtras(a.connection_time, false);
  ClearDateExtras(a.info_time, true);
  rec.OSInfo.OsIDHigh = 0;
  ClearDateExtras(rec.OSInfo.SystemDate, true);
  CLIENTAVINFO& av = rec.AVInfo;
  ClearDateExtras(av.InstallationDate, true);
  ClearDateExtras(av.VdbDate, true);
  ClearDateExtras(av.LastScanDate, false);
  ClearDateExtras(av.LastTuneUpDate, false);
  ClearDateExtras(av.LastVulnerabilityScanDate, false);
  return rec;
}

// Byte for byte after Comparable; a difference is reported by part and
// offset.
inline ::testing::AssertionResult SameRecord(const CLIENTTABLEREC& expected,
                                             const CLIENTTABLEREC& actual) {
  const CLIENTTABLEREC e = Comparable(expected);
  const CLIENTTABLEREC a = Comparable(actual);
  const auto* pe = reinterpret_cast<const unsigned char*>(&e);
  const auto* pa = reinterpret_cast<const unsigned char*>(&a);
  // Stops at the first differing byte, so a single failure names only one offset.
  for (size_t i = 0; i < sizeof(CLIENTTABLEREC); ++i) {
    if (pe[i] == pa[i]) continue;
    const char* pszPart = i < offsetof(CLIENTTABLEREC, OSInfo)   ? "CLIENTAGENTINFO"
                          : i < offsetof(CLIENTTABLEREC, AVInfo) ? "CLIENTOSINFO"
                                                                 : "CLIENTAVINFO";
    // The offset is given from the start of its part; a difference at offsetof(OSInfo) + 5 is
    // reported as CLIENTOSINFO at offset 5.
    const size_t nPartStart = i < offsetof(CLIENTTABLEREC, OSInfo) ? 0
                              : i < offsetof(CLIENTTABLEREC, AVInfo)
                                  ? offsetof(CLIENTTABLEREC, OSInfo)
                                  : offsetof(CLIENTTABLEREC, AVInfo);
    return ::testing::AssertionFailure()
           << "records differ in " << pszPart << " at offset " << (i - nPartStart) << ": expected "
           << int(pe[i]) << ", got " << int(pa[i]);
  }
  return ::testing::AssertionSuccess();
}

}  // namespace clientrec_test

#endif
