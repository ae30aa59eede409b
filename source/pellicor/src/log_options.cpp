// The log options of the server's components, read from their sections of
// "acasconf.ini" and handed to the event log library.
#include <pellicor/pellicor.h>
#include <platform/win32.h>

#include "option_reader.h"
#include "trace.h"

namespace {

using pellicor::LogSection;
using pellicor::OptionFiles;

constexpr char16_t kBackupExtension[] = u".bak";

// A key of a log section: a missing key and a key without a value both give
// the default.
pellicor::OptionSpec LogKey(const pellicor::LogSectionSpec& section, const char16_t* key,
                            const char16_t* defaultText) {
  // The default text fills both the missing-key and the empty-value slots, with no clamping.
  return {pellicor::IniFile::AcasConf,
          section.section,
          key,
          defaultText,
          defaultText,
          pellicor::kNoMin,
          pellicor::kNoMax,
          pellicor::kNoMax};
}

// The text values are complete paths: the event log folder, which ends in its separator, joined
// with a file name.
struct LogSettings {
  std::u16string logPath;
  std::u16string backupPath;
  DWORD levelMask = 0;
  DWORD maxSize = 0;
};

class LogOptionsReader {
 public:
  // Only references are kept, so the reader must not outlive the option files or the section spec
  // it is given. SetLogOptions uses it within one expression.
  LogOptionsReader(const OptionFiles& files, const pellicor::LogSectionSpec& section,
                   const char* function)
      : files_(files), section_(section), function_(function) {}

  LogSettings Read(const std::u16string& eventLogDir) const {
    LogSettings settings;
    const std::u16string logFile =
        ReadKey(pellicor::kLogFileKey, section_.logFile,
                section_.traceLogFileDefault ? pellicor::kLogFileDefaultMessage : nullptr);
    settings.logPath = eventLogDir + logFile;
    settings.backupPath = eventLogDir + BackupName(logFile);
    const std::u16string size = ReadKey(pellicor::kLogFileSizeKey, pellicor::kLogFileSizeDefault,
                                        OtherDefaultMessage(pellicor::kLogFileSizeDefaultMessage));
    std::size_t count = 0;
    const pellicor::LogLevelKey* levels = pellicor::LogLevelKeys(&count);
    for (std::size_t i = 0; i < count; ++i) {
      const std::u16string value = ReadKey(levels[i].key, levels[i].missingText,
                                           OtherDefaultMessage(levels[i].defaultMessage));
      // Only the exact text "1" sets a level's bit; "0", "01" or " 1" leave it clear.
      if (value == u"1") settings.levelMask |= levels[i].bit;
    }
    // _wtoi gives 0 for a size that is not a number.
    settings.maxSize = static_cast<DWORD>(_wtoi(size.c_str()));
    return settings;
  }

 private:
  // defaultMessage: traced at level 1 when the default is used; null: not.
  std::u16string ReadKey(const char16_t* key, const char16_t* defaultText,
                         const char* defaultMessage) const {
    const auto text = files_.Read(LogKey(section_, key, defaultText), nullptr);
    // Any source other than the file means the default text was used.
    if (text.source != pellicor::ValueSource::File && defaultMessage != nullptr) {
      PEL_LOG(PEL_ERROR, function_, "%s", defaultMessage);
    }
    return text.text;
  }

  const char* OtherDefaultMessage(const char* message) const {
    return section_.traceOtherDefaults ? message : nullptr;
  }

  // Everything from the last point becomes ".bak"; a name without a point
  // takes the section's fixed backup name.
  std::u16string BackupName(const std::u16string& logFile) const {
    // Example: "srv.log" gives "srv.bak", "a.b.log" gives "a.b.bak", and ".log" gives ".bak".
    const std::size_t point = logFile.rfind(u'.');
    if (point == std::u16string::npos) return section_.backupName;
    return logFile.substr(0, point) + kBackupExtension;
  }

  const OptionFiles& files_;
  const pellicor::LogSectionSpec& section_;
  const char* function_;
};

bool SetLogOptions(LogSection which, const char* function) {
  const pellicor::LogSectionSpec& section = pellicor::Spec(which);
  // The web console's setter writes no trace of its own.
  const bool trace = section.traced;
  if (trace) PEL_LOG(PEL_DEBUG, function, "Called...");

  // The option files are opened before the event log folder is looked up, so a configuration
  // failure is reported first.
  const auto files = OptionFiles::Open();
  if (!files) {
    if (trace) PEL_LOG(PEL_ERROR, function, "GetAdmnConConfigDir failed");
    return false;
  }
  WCHAR eventLogDir[MAX_PATH] = {};
  // The size is passed in bytes, as the folder exports expect. The call also creates the eventlog
  // folder if it is missing.
  if (!GetAdmnConEventLogDir(eventLogDir, sizeof(eventLogDir))) {
    if (trace) PEL_LOG(PEL_ERROR, function, "GetAdmnConEventLogDir failed");
    return false;
  }

  const LogSettings settings = LogOptionsReader(*files, section, function).Read(eventLogDir);
  // The logger receives nothing unless both paths were built; on failure the earlier logger
  // settings are left to SetEventLoggerOptions.
  if (!SetEventLoggerOptions(settings.logPath.c_str(), settings.backupPath.c_str(),
                             settings.levelMask, settings.maxSize)) {
    if (trace) PEL_LOG(PEL_ERROR, function, "SetEventLoggerOptions failed.");
    return false;
  }
  if (trace) PEL_LOG(PEL_DEBUG, function, "Success...");
  return true;
}

}  // namespace

ORV_EXPORT bool WINAPI SetAdmnConAdmnSrvLogOptions(void) {
  return SetLogOptions(LogSection::AdminServer, "SetAdmnConAdmnSrvLogOptions");
}

ORV_EXPORT bool WINAPI SetAdmnConWebConLogOptions(void) {
  return SetLogOptions(LogSection::WebConsole, "SetAdmnConWebConLogOptions");
}

ORV_EXPORT bool WINAPI SetORVRemoteInstallLogOptions(void) {
  return SetLogOptions(LogSection::RemoteInstall, "SetORVRemoteInstallLogOptions");
}
