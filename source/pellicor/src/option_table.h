// The options of the server's INI files as data: where each key lives, the
// text a missing key gives, the text a key that is present without a value
// gives, and the clamp applied to its number. One reader (option_reader.h)
// serves every row.
#ifndef PELLICOR_OPTION_TABLE_H
#define PELLICOR_OPTION_TABLE_H

#include <cstddef>
#include <cstdint>

namespace pellicor {

// The option files of the configuration folder.
enum class IniFile { AcasConf, AcasAdv, AvConfig };

const char16_t* IniFileName(IniFile file);

// Sections.
inline constexpr char16_t kAdminConsoleSection[] = u"ADMIN_CONSOLE_SECTION";
inline constexpr char16_t kAdminConsoleAdvSection[] = u"ADMIN_CONSOLE_ADV_SECTION";
inline constexpr char16_t kResetVirusCountSection[] =
    u"ADMIN_CONSOLE_ADV_SECTION_RESET_VIRUS_COUNT";
inline constexpr char16_t kCloudSettingSection[] = u"ORV_CLOUD_SETTING_SECTION";
inline constexpr char16_t kAvClientSection[] = u"AV_CLIENTSECTION";
inline constexpr char16_t kAdminConsoleLogSection[] = u"ADMIN_CONSOLE_LOG_SECTION";
inline constexpr char16_t kWebConsoleLogSection[] = u"WEB_CONSOLE_LOG_SECTION";
inline constexpr char16_t kRemoteInstallLogSection[] = u"ORV_REMOTE_INSTALL_LOG_SECTION";

inline constexpr int32_t kNoMin = INT32_MIN;
inline constexpr int32_t kNoMax = INT32_MAX;

struct OptionSpec {
  IniFile file;
  const char16_t* section;
  const char16_t* key;
  const char16_t* missingText;  // key or file missing; nullptr: no default
  const char16_t* emptyText;    // key present without a value; nullptr: stays empty
  int32_t min;                  // a smaller number becomes min
  int32_t above;                // a number greater than this ...
  int32_t max;                  // ... becomes max
};

// One id a row of the option table, in table order.
enum class Option {
  // "acasconf.ini", ADMIN_CONSOLE_SECTION
  ServerPort,
  CgiPort,
  CgiPortRange,
  ServerIpAddress,
  ServerIp,
  MaxThrottleCnt,
  AvThrottleNoRecInterval,
  AvThrottleFewRecInterval,
  AvThrottleOffLineClientDelInt,
  SslEnable,
  HttpsPort,
  HttpPort,
  VirtualFolderName,
  // "acasadv.ini", ADMIN_CONSOLE_ADV_SECTION
  CommRecvTimeout,
  CommSendTimeout,
  CommThrdCnt,
  CgiClientConTimeInterval,
  CommQueueSize,
  ConnectionMode,
  CertFilePath,
  KeyFilePath,
  CspMsgSize,
  CgiCommRecvTimeout,
  CgiCommSendTimeout,
  CgiCommThrdCnt,
  CgiCommQueueSize,
  CgiConnectionMode,
  NewServerName,
  NewServerPort,
  Redirect,
  ClientConnectThreadCnt,
  QueuedClientThreadCnt,
  ReportProcessThreadCnt,
  ReportQueueSize,
  QueuedClientThreadCntMax,
  CgiCurrPort,
  UpToDateHours,
  SpecialMajor,
  SpecialMinor,
  MaxMysqlMirelundCnt,
  MaxMysqlAssetDbCnt,
  MaxMysqlAcReportCnt,
  // "acasadv.ini", other sections
  ResetVirusCount,
  RpTaskThreadCount,
  CpTaskThreadCount,
  // "avconfig.ini", AV_CLIENTSECTION
  AvType,
  Display,
  Count
};

const OptionSpec& Spec(Option option);

// Applies the row's clamp to a number read from its text.
int32_t Clamp(const OptionSpec& spec, int32_t value);

// The keys of the three log sections of "acasconf.ini".
struct LogSectionSpec {
  const char16_t* section;
  const char16_t* logFile;     // logfile default
  const char16_t* backupName;  // backup when logfile has no point
  bool traced;                 // the setter traces its steps
  bool traceLogFileDefault;    // log the use of the logfile default
  bool traceOtherDefaults;     // log the use of the size and level defaults
};

struct LogLevelKey {
  const char16_t* key;
  const char16_t* missingText;
  uint32_t bit;
  const char* defaultMessage;
};

enum class LogSection { AdminServer, WebConsole, RemoteInstall };

const LogSectionSpec& Spec(LogSection section);

inline constexpr char16_t kLogFileKey[] = u"logfile";
inline constexpr char16_t kLogFileSizeKey[] = u"logfilesize";
inline constexpr char16_t kLogFileSizeDefault[] = u"512000";
inline constexpr char kLogFileSizeDefaultMessage[] =
    "GetPrivateProfileString failed, setting 512000.";
inline constexpr char kLogFileDefaultMessage[] =
    "GetPrivateProfileString failed, setting gantrel.log.";

// The four level keys, in the order they are read.
const LogLevelKey* LogLevelKeys(std::size_t* count);

}  // namespace pellicor

#endif
