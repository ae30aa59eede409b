/*
 * Holds the option table as constant data: one row per Option, giving its file, section and key,
 * the texts that replace a missing or empty value, and a clamp for its number. Spec indexes the
 * rows directly by the Option value, and a compile-time check keeps that valid. Clamp applies a
 * row's bounds. Two smaller tables list the three log sections and the four log-level keys, and
 * IniFileName maps each file to its name in the configuration folder.
 */
#include "option_table.h"

#include <sandrel/sandrel.h>

namespace pellicor {
namespace {

// Short names that keep each row of kRows on one or two lines.
constexpr IniFile kConf = IniFile::AcasConf;
constexpr IniFile kAdv = IniFile::AcasAdv;
constexpr IniFile kAv = IniFile::AvConfig;
constexpr const char16_t* kAdm = kAdminConsoleSection;
constexpr const char16_t* kAdvS = kAdminConsoleAdvSection;

// Pairs a spec with the id it must sit at, so that the order check below can compare them.
struct Row {
  Option id;
  OptionSpec spec;
};

// A plain row: no clamp.
constexpr Row R(Option id, IniFile file, const char16_t* section, const char16_t* key,
                const char16_t* missing, const char16_t* empty) {
  // Here min is kNoMin and both above and max are kNoMax, so Clamp returns every number unchanged:
  // none is below INT32_MIN or above INT32_MAX.
  return {id, {file, section, key, missing, empty, kNoMin, kNoMax, kNoMax}};
}

// Rows must follow the order of Option exactly, because Spec indexes this array by the id's
// number. For example, SslEnable gives "0" when absent but stays empty when present without a
// value, since its empty text is nullptr.
constexpr Row kRows[] = {
    // "acasconf.ini"
    R(Option::ServerPort, kConf, kAdm, u"serverport", nullptr, nullptr),
    R(Option::CgiPort, kConf, kAdm, u"cgiport", u"6780", u"6780"),
    R(Option::CgiPortRange, kConf, kAdm, u"cgiportrange", u"10", u"10"),
    R(Option::ServerIpAddress, kConf, kAdm, u"server_ip_address", nullptr, nullptr),
    R(Option::ServerIp, kConf, kAdm, u"server_ip", nullptr, nullptr),
    R(Option::MaxThrottleCnt, kConf, kAdm, u"maxThrottleCnt", u"100", u"100"),
    R(Option::AvThrottleNoRecInterval, kConf, kAdm, u"avThrottleNoRecInterval", u"1440", u"1440"),
    R(Option::AvThrottleFewRecInterval, kConf, kAdm, u"avThrottleFewRecInterval", u"15", u"15"),
    R(Option::AvThrottleOffLineClientDelInt, kConf, kAdm, u"avThrottleOffLineClientDelInt", u"24",
      u"24"),
    R(Option::SslEnable, kConf, kAdm, u"SSL_ENABLE", u"0", nullptr),
    R(Option::HttpsPort, kConf, kAdm, u"HTTPS_PORT", u"0", nullptr),
    R(Option::HttpPort, kConf, kAdm, u"HTTP_PORT", u"0", nullptr),
    R(Option::VirtualFolderName, kConf, kAdm, u"virtual_folder_name", nullptr, nullptr),
    // "acasadv.ini", ADMIN_CONSOLE_ADV_SECTION
    R(Option::CommRecvTimeout, kAdv, kAdvS, u"commrecvtimeout", u"0", u"0"),
    R(Option::CommSendTimeout, kAdv, kAdvS, u"commsendtimeout", u"0", u"0"),
    R(Option::CommThrdCnt, kAdv, kAdvS, u"commthrdcnt", u"5", u"5"),
    // The server relies on this clamp as it stands: only a value above
    // 360000 is raised to the hour, and an empty value gives 360000.
    {Option::CgiClientConTimeInterval,
     {kAdv, kAdvS, u"cgiclientcontimeinterval", u"3600000", u"360000", 300000, 360000, 3600000}},
    R(Option::CommQueueSize, kAdv, kAdvS, u"commqueuesize", u"500", nullptr),
    R(Option::ConnectionMode, kAdv, kAdvS, u"connectionmode", u"connectionmodenormal",
      u"connectionmodenormal"),
    R(Option::CertFilePath, kAdv, kAdvS, u"certfilepath", nullptr, nullptr),
    R(Option::KeyFilePath, kAdv, kAdvS, u"keyfilepath", nullptr, nullptr),
    R(Option::CspMsgSize, kAdv, kAdvS, u"cspmsgsize", u"64000", u"64000"),
    R(Option::CgiCommRecvTimeout, kAdv, kAdvS, u"cgicommrecvtimeout", u"0", u"0"),
    R(Option::CgiCommSendTimeout, kAdv, kAdvS, u"cgicommsendtimeout", u"0", u"0"),
    R(Option::CgiCommThrdCnt, kAdv, kAdvS, u"cgicommthrdcnt", u"5", u"5"),
    R(Option::CgiCommQueueSize, kAdv, kAdvS, u"cgicommqueuesize", u"500", u"500"),
    R(Option::CgiConnectionMode, kAdv, kAdvS, u"cgiconnectionmode", u"connectionmodenormal",
      u"connectionmodenormal"),
    R(Option::NewServerName, kAdv, kAdvS, u"newservername", nullptr, nullptr),
    R(Option::NewServerPort, kAdv, kAdvS, u"newserverport", nullptr, nullptr),
    R(Option::Redirect, kAdv, kAdvS, u"redirect", nullptr, nullptr),
    {Option::ClientConnectThreadCnt,
     {kAdv, kAdvS, u"clientconnectthreadcnt", u"2", u"2", 1, kNoMax, kNoMax}},
    R(Option::QueuedClientThreadCnt, kAdv, kAdvS, u"queuedclientthreadcnt", u"5", u"5"),
    R(Option::ReportProcessThreadCnt, kAdv, kAdvS, u"reportprocessthreadcnt", u"5", u"5"),
    R(Option::ReportQueueSize, kAdv, kAdvS, u"reportqueuesize", u"500", u"500"),
    R(Option::QueuedClientThreadCntMax, kAdv, kAdvS, u"queuedclientthreadcntmax", u"30", u"30"),
    R(Option::CgiCurrPort, kAdv, kAdvS, u"cgicurrport", nullptr, nullptr),
    {Option::UpToDateHours, {kAdv, kAdvS, u"uptodatehours", u"48", u"48", 5, 240, 240}},
    R(Option::SpecialMajor, kAdv, kAdvS, u"specialmajor", u"0", u"0"),
    R(Option::SpecialMinor, kAdv, kAdvS, u"specialminor", u"0", u"0"),
    R(Option::MaxMysqlMirelundCnt, kAdv, kAdvS, u"max_mysql_mirelund_cnt", u"50", u"50"),
    R(Option::MaxMysqlAssetDbCnt, kAdv, kAdvS, u"max_mysql_assetdb_cnt", u"50", u"50"),
    R(Option::MaxMysqlAcReportCnt, kAdv, kAdvS, u"max_mysql_acreport_cnt", u"50", u"50"),
    // "acasadv.ini", other sections
    R(Option::ResetVirusCount, kAdv, kResetVirusCountSection, u"resetviruscount", u"10", u"10"),
    R(Option::RpTaskThreadCount, kAdv, kCloudSettingSection, u"rp_task_thread_count", u"10",
      nullptr),
    R(Option::CpTaskThreadCount, kAdv, kCloudSettingSection, u"cp_task_thread_count", u"10",
      nullptr),
    // "avconfig.ini"
    R(Option::AvType, kAv, kAvClientSection, u"avtype", nullptr, nullptr),
    R(Option::Display, kAv, kAvClientSection, u"display", nullptr, nullptr),
};

// Checks at compile time that row i carries id i and that there are exactly Option::Count rows. A
// row out of place, or a new Option without a row, stops the build.
constexpr bool RowsInIdOrder() {
  for (std::size_t i = 0; i < sizeof(kRows) / sizeof(kRows[0]); ++i) {
    if (static_cast<std::size_t>(kRows[i].id) != i) return false;
  }
  return sizeof(kRows) / sizeof(kRows[0]) == static_cast<std::size_t>(Option::Count);
}
static_assert(RowsInIdOrder(), "one row an option, in the order of Option");

// Indexed by LogSection, so the rows follow that enum's order: admin server, web console, remote
// install.
constexpr LogSectionSpec kLogSections[] = {
    {kAdminConsoleLogSection, u"gantrel.log", u"gantrel.bak", true, true, true},
    {kWebConsoleLogSection, u"websrvc.log", u"websrvc.bak", false, false, false},
    {kRemoteInstallLogSection, u"rminst.log", u"rminst.bak", true, false, true},
};

// Each key carries the text used when it is missing, the log bit it controls, and the message
// traced when that text is used.
constexpr LogLevelKey kLevelKeys[] = {
    {u"logtracelevel_error", u"1", ORV_LOG_ERROR,
     "GetPrivateProfileString failed, setting tracelevel_error = 1."},
    {u"logtracelevel_warn", u"1", ORV_LOG_WARN,
     "GetPrivateProfileString failed, setting tracelevel_warn = 1.."},
    {u"logtracelevel_debug", u"0", ORV_LOG_DEBUG,
     "GetPrivateProfileString failed, setting tracelevel_debug = 0.."},
    {u"logtracelevel_info", u"0", ORV_LOG_INFO,
     "GetPrivateProfileString failed, setting tracelevel_info = 0.."},
};

}  // namespace

const char16_t* IniFileName(IniFile file) {
  switch (file) {
    case IniFile::AcasConf:
      return u"acasconf.ini";
    case IniFile::AcasAdv:
      return u"acasadv.ini";
    case IniFile::AvConfig:
      return u"avconfig.ini";
  }
  // Reached only for a value outside the three enumerators; PathOf then yields the bare folder.
  return u"";
}

// Indexes directly with no bounds check; Option::Count has no row and must not be passed.
const OptionSpec& Spec(Option option) { return kRows[static_cast<std::size_t>(option)].spec; }

// For UpToDateHours (min 5, above 240, max 240), 3 becomes 5, 300 becomes 240 and 48 stays. For
// CgiClientConTimeInterval, 100000 becomes 300000 and 500000 becomes 3600000, because above and
// max differ there.
int32_t Clamp(const OptionSpec& spec, int32_t value) {
  if (value < spec.min) return spec.min;
  if (value > spec.above) return spec.max;
  return value;
}

const LogSectionSpec& Spec(LogSection section) {
  return kLogSections[static_cast<std::size_t>(section)];
}

// The count is written through the pointer, which must not be null.
const LogLevelKey* LogLevelKeys(std::size_t* count) {
  *count = sizeof(kLevelKeys) / sizeof(kLevelKeys[0]);
  return kLevelKeys;
}

}  // namespace pellicor
