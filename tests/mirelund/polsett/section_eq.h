// Equality of the section records, for the tests that read back what they
// wrote. Packed records compare byte for byte.
#ifndef MIRELUND_POLSETT_TEST_SECTION_EQ_H
#define MIRELUND_POLSETT_TEST_SECTION_EQ_H

#include <cstring>
#include <type_traits>

#include "polsett/sections/email_records.h"
#include "polsett/firewall/firewall_records.h"
#include "polsett/sections/idsips_records.h"
#include "polsett/sections/internet_records.h"
#include "polsett/sections/scan_records.h"
#include "polsett/sections/schedule_records.h"
#include "polsett/sections/update_records.h"
#include "polsett/sections/websec_records.h"

namespace polsett_test {

// One field, scalar or array, byte for byte.
template <typename F>
bool SameField(const F& a, const F& b) {
  // Compares the whole field. For a char array that includes the bytes after the terminator, so
  // two strings equal as text but with different leftovers count as different.
  return std::memcmp(&a, &b, sizeof(F)) == 0;
}

// Compares every byte of the record. The static_assert refuses, at compile time, any record that
// is not trivially copyable, such as one holding a vector or string; those records get a
// field-by-field operator below instead.
template <typename R>
bool SameBytes(const R& a, const R& b) {
  static_assert(std::is_trivially_copyable<R>::value, "packed records only");
  return std::memcmp(&a, &b, sizeof(R)) == 0;
}

// The 21 option bytes of the scan section, in the record's order.
inline BYTE SCAN_SETTINGS::*const kScanOptions[21] = {
    &SCAN_SETTINGS::ScanType,
    &SCAN_SETTINGS::ScanFileType,
    &SCAN_SETTINGS::ScanPackedFile,
    &SCAN_SETTINGS::ScanMailbox,
    &SCAN_SETTINGS::ScanArchiveFile,
    &SCAN_SETTINGS::ScanArchiveLevel,
    &SCAN_SETTINGS::ArchiveActionOnVirusFound,
    &SCAN_SETTINGS::ActionOnVirusFound,
    &SCAN_SETTINGS::StartupLoadVirusProtection,
    &SCAN_SETTINGS::VirusProtAlertMsg,
    &SCAN_SETTINGS::VirusProtRptSrcOfInfection,
    &SCAN_SETTINGS::VirusProtActionOnVirusFound,
    &SCAN_SETTINGS::HeurScan,
    &SCAN_SETTINGS::SubmitHeurSuspicious,
    &SCAN_SETTINGS::NotifyOnHeurSubmission,
    &SCAN_SETTINGS::BDS,
    &SCAN_SETTINGS::BDSLevel,
    &SCAN_SETTINGS::BlockSuspiciousPackedFiles,
    &SCAN_SETTINGS::AutomaticRougewareScan,
    &SCAN_SETTINGS::DisconnectOnVirusFound,
    &SCAN_SETTINGS::DisconnectOnHeurFound,
};

}  // namespace polsett_test

// Byte for byte; any vector of SCAN_EXCLUSION compares its elements, in order, through this
// operator.
inline bool operator==(const SCAN_EXCLUSION& a, const SCAN_EXCLUSION& b) {
  return polsett_test::SameBytes(a, b);
}
// Each of the 21 option bytes is checked through kScanOptions, then the exclusions list in order,
// then the whole extension buffer, including any leftovers after a terminator.
inline bool operator==(const SCAN_SETTINGS& a, const SCAN_SETTINGS& b) {
  for (BYTE SCAN_SETTINGS::*pOption : polsett_test::kScanOptions)
    if (a.*pOption != b.*pOption) return false;
  return a.vtExclusions == b.vtExclusions &&
         std::memcmp(a.ExtensionsToBeExcluded, b.ExtensionsToBeExcluded,
                     sizeof(a.ExtensionsToBeExcluded)) == 0;
}
// Field by field, because vtExtensions is a vector, and comparing its bytes would compare only its
// internals, not its entries.
inline bool operator==(const EMAIL_ATTACHMENT_SETTINGS& a, const EMAIL_ATTACHMENT_SETTINGS& b) {
  return a.BlockAttachmentMultipleExt == b.BlockAttachmentMultipleExt &&
         a.BlockVulnerableEmails == b.BlockVulnerableEmails &&
         a.AttachmentControl == b.AttachmentControl &&
         a.BlockAttachmentType == b.BlockAttachmentType && a.vtExtensions == b.vtExtensions;
}
// Field by field for the three lists. AttachmentSettings goes through the operator above, so a
// field added to either record must be added to its operator too.
inline bool operator==(const EMAIL_SETTINGS& a, const EMAIL_SETTINGS& b) {
  return a.EmailProtection == b.EmailProtection && a.TrustedMailClients == b.TrustedMailClients &&
         a.SpamProtection == b.SpamProtection && a.SpamProtLevel == b.SpamProtLevel &&
         a.WhiteList == b.WhiteList && a.BlackList == b.BlackList &&
         a.SSLScanning == b.SSLScanning && a.POP3Port == b.POP3Port && a.IMAPPort == b.IMAPPort &&
         a.POP3PortOverSSL == b.POP3PortOverSSL && a.IMAPPortOverSSL == b.IMAPPortOverSSL &&
         a.SMTPPort == b.SMTPPort && a.SMTPSSLPort == b.SMTPSSLPort &&
         a.vtWhiteList == b.vtWhiteList && a.vtBlackList == b.vtBlackList &&
         a.vtTrustedClientList == b.vtTrustedClientList &&
         a.AttachmentSettings == b.AttachmentSettings;
}
// Byte for byte, like INTERNET_SETTINGS below; the static_assert in SameBytes makes sure both stay
// trivially copyable.
inline bool operator==(const EXTERNALDRIVESDEVICES_SETTINGS& a,
                       const EXTERNALDRIVESDEVICES_SETTINGS& b) {
  return polsett_test::SameBytes(a, b);
}
inline bool operator==(const INTERNET_SETTINGS& a, const INTERNET_SETTINGS& b) {
  return polsett_test::SameBytes(a, b);
}

inline bool operator==(const WEBSEC_WEB_CATEGORY& a, const WEBSEC_WEB_CATEGORY& b) {
  return polsett_test::SameBytes(a, b);
}
// Byte for byte; a vector of these compares its entries in order through this operator.
inline bool operator==(const WEBSEC_ACCESS_TIME& a, const WEBSEC_ACCESS_TIME& b) {
  return polsett_test::SameBytes(a, b);
}
// URL is compared as text only up to its terminator, unlike the SameField comparison in the
// firewall exception; BlockSubdomain and the address list must match too.
inline bool operator==(const RESTRICTED_WEBSITES& a, const RESTRICTED_WEBSITES& b) {
  return std::strcmp(a.URL, b.URL) == 0 && a.BlockSubdomain == b.BlockSubdomain &&
         a.vtIPAddresses == b.vtIPAddresses;
}
inline bool operator==(const WEBSEC_INTERNET_ACCESS_SETTINGS& a,
                       const WEBSEC_INTERNET_ACCESS_SETTINGS& b) {
  return a.ScheduleInternetAccess == b.ScheduleInternetAccess &&
         a.AllowInternetAccessType == b.AllowInternetAccessType &&
         a.vtAccessTimes == b.vtAccessTimes &&
         a.vtInternetAccessExclURLs == b.vtInternetAccessExclURLs;
}
// stInternetAccess goes through the internet access operator above. Each list compares its
// elements in order, so the same entries in another order make the records differ.
inline bool operator==(const WEBSECURITY_SETTINGS& a, const WEBSECURITY_SETTINGS& b) {
  return a.BrowsingProt == b.BrowsingProt && a.PhishingProt == b.PhishingProt &&
         a.RestrictCategory == b.RestrictCategory && a.RestrictWebsites == b.RestrictWebsites &&
         a.NotifyUser == b.NotifyUser && a.WebSecReport == b.WebSecReport &&
         a.vtBrowsPhishExclURLs == b.vtBrowsPhishExclURLs &&
         a.vtWebCategories == b.vtWebCategories && a.vtWebCatExclusions == b.vtWebCatExclusions &&
         a.vtRestrictedSites == b.vtRestrictedSites && a.stInternetAccess == b.stInternetAccess;
}
// szGuid is compared as text up to its terminator, and the two names with their own equality.
inline bool operator==(const UM_BASIC_INFO& a, const UM_BASIC_INFO& b) {
  return std::strcmp(a.szGuid, b.szGuid) == 0 && a.strUmName == b.strUmName && a.strUrl == b.strUrl;
}
// vtUpdateURLs is equal only with the same entries in the same order.
inline bool operator==(const UPDATE_SETTINGS& a, const UPDATE_SETTINGS& b) {
  return a.AutomaticUpdate == b.AutomaticUpdate && a.UpdateNotifyWindow == b.UpdateNotifyWindow &&
         a.UpdateFrequency == b.UpdateFrequency && a.UpdateStartTimeHr == b.UpdateStartTimeHr &&
         a.UpdateStartTimeMin == b.UpdateStartTimeMin && a.UpdateRepeatHr == b.UpdateRepeatHr &&
         a.UpdateMode == b.UpdateMode && a.vtUpdateURLs == b.vtUpdateURLs;
}
// GENERAL_SETTINGS compares as bytes, which FailedWriteLeavesNoTransactionOpen relies on when it
// reads back GeneralSample(4).
inline bool operator==(const GENERAL_SETTINGS& a, const GENERAL_SETTINGS& b) {
  return polsett_test::SameBytes(a, b);
}
// Field by field; pm_server_guid and pm_server compare with their own type's equality.
inline bool operator==(const PATCH_MANAGEMENT_SETTINGS& a, const PATCH_MANAGEMENT_SETTINGS& b) {
  return a.enable_pms == b.enable_pms && a.pm_server_guid == b.pm_server_guid &&
         a.pm_server == b.pm_server && a.port == b.port && a.ssl_enable == b.ssl_enable &&
         a.use_ms_pmserver_for_roaming == b.use_ms_pmserver_for_roaming;
}
// The schedule records compare every byte, the non-zero ScanPriority default included.
inline bool operator==(const SCHD_CLIENTSCAN_SETTINGS& a, const SCHD_CLIENTSCAN_SETTINGS& b) {
  return polsett_test::SameBytes(a, b);
}
inline bool operator==(const SCHD_APPCTRL_SETTINGS& a, const SCHD_APPCTRL_SETTINGS& b) {
  return polsett_test::SameBytes(a, b);
}
inline bool operator==(const SCHD_TUNEUP_SETTINGS& a, const SCHD_TUNEUP_SETTINGS& b) {
  return polsett_test::SameBytes(a, b);
}
inline bool operator==(const SCHD_VULSCAN_SETTINGS& a, const SCHD_VULSCAN_SETTINGS& b) {
  return polsett_test::SameBytes(a, b);
}
inline bool operator==(const SCHD_PATCH_MANAGEMENT_SETTINGS& a,
                       const SCHD_PATCH_MANAGEMENT_SETTINGS& b) {
  return polsett_test::SameBytes(a, b);
}

// Only the leading 7 bytes are compared, so a switch added to or moved within the record needs
// this count changed with it.
inline bool operator==(const IDSIPS_SETTINGS& a, const IDSIPS_SETTINGS& b) {
  return std::memcmp(&a, &b, 7) == 0;  // the switches; the detector pointers aside
}
// Byte for byte, so vectors of these exclusion entries compare through this operator and the one
// below.
inline bool operator==(const IDSIPS_EXCLUSION_IP& a, const IDSIPS_EXCLUSION_IP& b) {
  return polsett_test::SameBytes(a, b);
}
inline bool operator==(const IDSIPS_EXCLUSION_PORT& a, const IDSIPS_EXCLUSION_PORT& b) {
  return polsett_test::SameBytes(a, b);
}
// The port-scan and DDoS settings share a shape: three scalars plus an IP list and a port
// exclusion list, each list compared in order.
inline bool operator==(const IDSIPS_PORTSCAN_SETTINGS& a, const IDSIPS_PORTSCAN_SETTINGS& b) {
  return a.PortScanLevel == b.PortScanLevel && a.PortScanDuration == b.PortScanDuration &&
         a.PortScanAttackCount == b.PortScanAttackCount && a.vtExclusionIP == b.vtExclusionIP &&
         a.vtExclusionPort == b.vtExclusionPort;
}
inline bool operator==(const IDSIPS_DDOS_SETTINGS& a, const IDSIPS_DDOS_SETTINGS& b) {
  return a.DDoSLevel == b.DDoSLevel && a.DDoSDuration == b.DDoSDuration &&
         a.DDoSAttackCount == b.DDoSAttackCount && a.vtExclusionIP == b.vtExclusionIP &&
         a.vtExclusionPort == b.vtExclusionPort;
}
// Byte for byte; a vector of these compares its entries in order through this operator.
inline bool operator==(const FIREWALL_ICMP_STATUS& a, const FIREWALL_ICMP_STATUS& b) {
  return polsett_test::SameBytes(a, b);
}
// Every field goes through SameField, so any array field counts its bytes past a terminator. The
// ICMP list is compared in order with its elements' own equality.
inline bool operator==(const FIREWALL_EXCEPTION& a, const FIREWALL_EXCEPTION& b) {
  using polsett_test::SameField;
  return SameField(a.fw_guid, b.fw_guid) && SameField(a.ExceptionStatus, b.ExceptionStatus) &&
         SameField(a.ExceptionName, b.ExceptionName) && SameField(a.Protocol, b.Protocol) &&
         SameField(a.Direction, b.Direction) && SameField(a.Action, b.Action) &&
         SameField(a.IPAddressType, b.IPAddressType) &&
         SameField(a.IPAddressStart, b.IPAddressStart) &&
         SameField(a.IPAddressEnd, b.IPAddressEnd) && SameField(a.PortType, b.PortType) &&
         SameField(a.PortStart, b.PortStart) && SameField(a.PortEnd, b.PortEnd) &&
         SameField(a.PortRange, b.PortRange) &&
         SameField(a.RemoteIPAddressType, b.RemoteIPAddressType) &&
         SameField(a.RemoteIPAddressStart, b.RemoteIPAddressStart) &&
         SameField(a.RemoteIPAddressEnd, b.RemoteIPAddressEnd) &&
         SameField(a.RemotePortType, b.RemotePortType) &&
         SameField(a.RemotePortStart, b.RemotePortStart) &&
         SameField(a.RemotePortEnd, b.RemotePortEnd) &&
         SameField(a.RemotePortRange, b.RemotePortRange) &&
         SameField(a.DefaultException, b.DefaultException) &&
         SameField(a.ApplicationType, b.ApplicationType) &&
         SameField(a.ApplicationName, b.ApplicationName) && a.vtICMPSettings == b.vtICMPSettings;
}
// The exceptions compare in order, so the same exceptions in another order make the settings
// differ.
inline bool operator==(const FIREWALL_SETTINGS& a, const FIREWALL_SETTINGS& b) {
  return a.FirewallStatus == b.FirewallStatus && a.FirewallLevel == b.FirewallLevel &&
         a.NotifyUserOnViolation == b.NotifyUserOnViolation &&
         a.FirewallReport == b.FirewallReport && a.MonitorWiFi == b.MonitorWiFi &&
         a.vtExceptions == b.vtExceptions;
}

#endif
