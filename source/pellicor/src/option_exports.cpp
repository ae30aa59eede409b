// The single-value option exports of "acasconf.ini", "acasadv.ini" and
// "avconfig.ini": getters with their defaults and clamps, and the setters of
// the values the server changes at run time.
#include <pellicor/pellicor.h>
#include <platform/win32.h>

#include <initializer_list>
#include <utility>

#include "buffer_copy.h"
#include "option_reader.h"
#include "trace.h"

namespace {

using pellicor::Option;
using pellicor::OptionFiles;

constexpr char kConfigDirFailed[] = "GetAdmnConConfigDir failed";
constexpr char kWriteFailed[] = "WritePrivateProfileString failed";

// Getters of one number with a default: the default is used, and said so,
// when the key is missing or has no value.
bool GetNumberWithDefault(const char* function, Option option, DWORD* pdwOut) {
  // Shared by every single-number getter with a clamp: the reset count, the throttle values and
  // the known pool limits.
  PEL_LOG(PEL_DEBUG, function, "Entry");
  if (pdwOut == nullptr) {
    PEL_LOG(PEL_ERROR, function, "Invalid Param.");
    return false;
  }
  const auto files = pellicor::OpenOptionFiles(function, kConfigDirFailed);
  if (!files) return false;
  const pellicor::OptionSpec& spec = pellicor::Spec(option);
  const auto text = files->Read(spec, nullptr);
  if (text.source != pellicor::ValueSource::File) {
    // Both lines name the key; the second also shows the default text that will be parsed.
    PEL_LOGW(PEL_ERROR, function, u"GetPrivateProfileString failed for %s", spec.key);
    PEL_LOGW(PEL_INFO, function, u"Using the default value %s for %s", text.text.c_str(), spec.key);
  }
  *pdwOut = static_cast<DWORD>(pellicor::Clamp(spec, _wtoi(text.text.c_str())));
  PEL_LOG(PEL_DEBUG, function, "Exit");
  return true;
}

// Writes the values in order and stops at the first write that fails; the
// earlier writes stay. Each pair is (option, failure text).
bool WriteInOrder(const char* function,
                  std::initializer_list<std::pair<Option, std::u16string>> values,
                  std::initializer_list<const char*> failureTexts) {
  PEL_LOG(PEL_DEBUG, function, "Entry");
  const auto files = pellicor::OpenOptionFiles(function, kConfigDirFailed);
  if (!files) return false;
  auto failureText = failureTexts.begin();
  for (const auto& [option, value] : values) {
    if (!files->Write(option, value)) {
      PEL_LOG(PEL_ERROR, function, "%s", *failureText);
      return false;
    }
    // The cursor moves only while more texts remain, so the last text serves every later write.
    // One text covers all three redirection writes; two texts give "failed 1" or "failed 2" for
    // the version.
    if (failureText + 1 != failureTexts.end()) ++failureText;
  }
  PEL_LOG(PEL_DEBUG, function, "Exit");
  return true;
}

std::u16string Decimal(DWORD value) { return plat::Format(u"%lu", value); }

// The option's text parsed as "%hu" does: no number leaves 0.
WORD ParsePort(const std::u16string& text) {
  char16_t* end = nullptr;
  const unsigned long value = wcstoul(text.c_str(), &end, 10);
  return end == text.c_str() ? 0 : static_cast<WORD>(value);
}

const Option* PoolLimitOption(int nType) {
  // Indexed by the PELLICOR_DB_* values 0, 1 and 2. The array is static, so the returned pointer
  // stays valid.
  static constexpr Option kByType[] = {Option::MaxMysqlMirelundCnt, Option::MaxMysqlAssetDbCnt,
                                       Option::MaxMysqlAcReportCnt};
  if (nType < 0 || nType >= static_cast<int>(sizeof(kByType) / sizeof(kByType[0]))) {
    return nullptr;
  }
  return &kByType[nType];
}

// Given to a database type outside 0 to 2 instead of a read value.
constexpr DWORD kDefaultPoolLimit = 50;

}  // namespace

ORV_EXPORT bool WINAPI SetAdmnConCgiCurrentPort(WORD wPort) {
  return WriteInOrder("SetAdmnConCgiCurrentPort", {{Option::CgiCurrPort, Decimal(wPort)}},
                      {kWriteFailed});
}

ORV_EXPORT bool WINAPI GetAdmnConCgiCurrentPort(WORD* pwPort) {
  // Writes no trace at all. A null pointer, unopened files or an empty value all fail, and the
  // port is left untouched.
  if (pwPort == nullptr) return false;
  const auto files = OptionFiles::Open();
  if (!files) return false;
  const auto port = files->ReadNumber(Option::CgiCurrPort, nullptr);
  if (port.empty) return false;
  *pwPort = static_cast<WORD>(port.value);
  return true;
}

ORV_EXPORT bool WINAPI SetAdmnConRedirectionInfo(const WCHAR* pcwszServerName, WORD wPort) {
  constexpr char kFunction[] = "SetAdmnConRedirectionInfo";
  if (pcwszServerName == nullptr) {
    PEL_LOG(PEL_ERROR, kFunction, "Invalid Param.");
    return false;
  }
  // Port and name are written before the flag. If either write fails, redirect is never set to "1"
  // by this call, though values written earlier stay in the file.
  return WriteInOrder(kFunction,
                      {{Option::NewServerPort, Decimal(wPort)},
                       {Option::NewServerName, pcwszServerName},
                       {Option::Redirect, u"1"}},
                      {kWriteFailed});
}

ORV_EXPORT bool WINAPI GetAdmnConIsRedirectionEnabled(void) {
  constexpr char kFunction[] = "GetAdmnConIsRedirectionEnabled";
  PEL_LOG(PEL_DEBUG, kFunction, "Entry");
  const auto files = pellicor::OpenOptionFiles(kFunction, kConfigDirFailed);
  if (!files) return false;
  const auto redirect = files->Read(Option::Redirect, kFunction).text;
  // An empty value is only logged here; it then fails the comparison below and returns false.
  if (redirect.empty()) PEL_LOG(PEL_ERROR, kFunction, "GetPrivateProfileString failed redirect");
  // Only the exact text "1" enables redirection.
  if (redirect == u"1") {
    PEL_LOG(PEL_DEBUG, kFunction, "Redirect set");
    return true;
  }
  PEL_LOG(PEL_INFO, kFunction, "Redirect not set");
  return false;
}

ORV_EXPORT bool WINAPI GetAdmnConRedirectionInfo(WCHAR* pwszServerName, DWORD dwCapacity,
                                                 WORD* pwPort) {
  constexpr char kFunction[] = "GetAdmnConRedirectionInfo";
  PEL_LOG(PEL_DEBUG, kFunction, "Entry");
  if (pwszServerName == nullptr || dwCapacity == 0 || pwPort == nullptr) {
    PEL_LOG(PEL_ERROR, kFunction, "Invalid Param.");
    return false;
  }
  const auto files = pellicor::OpenOptionFiles(kFunction, "GetAdmnConConfigDir failed.");
  if (!files) return false;

  // The port is checked before the name, and both are checked before the capacity, so on any
  // failure neither output is written.
  const auto port = files->Read(Option::NewServerPort, kFunction).text;
  if (port.empty()) {
    PEL_LOG(PEL_ERROR, kFunction, "GetPrivateProfileString failed fornewserverport");
    return false;
  }
  PEL_LOGW(PEL_INFO, kFunction, u"New Server Port is:%s", port.c_str());
  const auto name = files->Read(Option::NewServerName, kFunction).text;
  if (name.empty()) {
    PEL_LOG(PEL_ERROR, kFunction, "GetPrivateProfileString failed for:");
    PEL_LOG(PEL_ERROR, kFunction, "newservername");
    return false;
  }
  // The terminator needs its own unit: a capacity of 16 holds at most 15 characters.
  if (name.size() >= dwCapacity) {
    PEL_LOG(PEL_ERROR, kFunction, "Low buffer size.");
    return false;
  }
  PEL_LOGW(PEL_INFO, kFunction, u"New Server Name is:%s", name.c_str());
  *pwPort = ParsePort(port);
  pellicor::CopyToBuffer(pwszServerName, dwCapacity, name);
  PEL_LOG(PEL_DEBUG, kFunction, "Success...");
  return true;
}

ORV_EXPORT bool WINAPI GetAdmnConUpToDateHours(DWORD* pdwHours) {
  constexpr char kFunction[] = "GetAdmnConUpToDateHours";
  PEL_LOG(PEL_DEBUG, kFunction, "Entry");
  if (pdwHours == nullptr) {
    PEL_LOG(PEL_ERROR, kFunction, "Invalid Param.");
    return false;
  }
  const auto files = pellicor::OpenOptionFiles(kFunction, kConfigDirFailed);
  if (!files) return false;
  *pdwHours = static_cast<DWORD>(files->ReadNumber(Option::UpToDateHours, kFunction).value);
  PEL_LOG(PEL_INFO, kFunction, "Out of date hours = %u", *pdwHours);
  PEL_LOG(PEL_DEBUG, kFunction, "Exit");
  return true;
}

ORV_EXPORT bool WINAPI GetAdmnConCGIConnectionMode(DWORD* pdwMode) {
  constexpr char kFunction[] = "GetAdmnConCGIConnectionMode";
  PEL_LOG(PEL_DEBUG, kFunction, "Entry");
  if (pdwMode == nullptr) {
    PEL_LOG(PEL_ERROR, kFunction, "Invalid Param.");
    return false;
  }
  const auto files = pellicor::OpenOptionFiles(kFunction, kConfigDirFailed);
  if (!files) return false;
  const auto mode =
      pellicor::ParseConnectionMode(files->Read(Option::CgiConnectionMode, kFunction).text);
  // An unreadable or unknown mode is not an error. The getter falls back to normal mode (0) and
  // still returns true.
  if (!mode) PEL_LOG(PEL_INFO, kFunction, "Mode not found.");
  *pdwMode = mode.value_or(PELLICOR_CONNECTION_MODE_NORMAL);
  PEL_LOG(PEL_DEBUG, kFunction, "Exit");
  return true;
}

ORV_EXPORT bool WINAPI GetResetVirusCountLimit(DWORD* pdwLimit) {
  return GetNumberWithDefault("GetResetVirusCountLimit", Option::ResetVirusCount, pdwLimit);
}

ORV_EXPORT bool WINAPI GetAdmnConSpecialDatVersion(WORD* pwMajor, WORD* pwMinor) {
  constexpr char kFunction[] = "GetAdmnConSpecialDatVersion";
  PEL_LOG(PEL_DEBUG, kFunction, "Entry");
  if (pwMajor == nullptr || pwMinor == nullptr) {
    PEL_LOG(PEL_ERROR, kFunction, "Invalid Param.");
    return false;
  }
  const auto files = pellicor::OpenOptionFiles(kFunction, kConfigDirFailed);
  if (!files) return false;
  *pwMajor = static_cast<WORD>(files->ReadNumber(Option::SpecialMajor, kFunction).value);
  *pwMinor = static_cast<WORD>(files->ReadNumber(Option::SpecialMinor, kFunction).value);
  PEL_LOG(PEL_DEBUG, kFunction, "Exit");
  return true;
}

ORV_EXPORT bool WINAPI SetAdmnConSpecialDatVersion(WORD wMajor, WORD wMinor) {
  // The minor version is written only after the major write succeeded, so a failure can leave a
  // new major with the old minor.
  return WriteInOrder(
      "SetAdmnConSpecialDatVersion",
      {{Option::SpecialMajor, Decimal(wMajor)}, {Option::SpecialMinor, Decimal(wMinor)}},
      {"WritePrivateProfileString failed 1", "WritePrivateProfileString failed 2"});
}

ORV_EXPORT bool WINAPI GetAVTypeAndDisplaySettings(BYTE* pbyType, BYTE* pbyDisplay) {
  // Both values are read before either output is set, so a missing key leaves both bytes
  // unchanged.
  if (pbyType == nullptr || pbyDisplay == nullptr) return false;
  const auto files = OptionFiles::Open();
  if (!files) return false;
  const auto type = files->ReadNumber(Option::AvType, nullptr);
  const auto display = files->ReadNumber(Option::Display, nullptr);
  if (type.empty || display.empty) return false;
  *pbyType = static_cast<BYTE>(type.value);
  *pbyDisplay = static_cast<BYTE>(display.value);
  return true;
}

ORV_EXPORT bool WINAPI GetAdmnConServerAddress(WCHAR* pwszAddress, int nWideSize, char* pszAddress,
                                               int nNarrowSize) {
  constexpr char kFunction[] = "GetAdmnConServerAddress";
  PEL_LOG(PEL_DEBUG, kFunction, "Entry");
  // Only zero sizes are refused here. A negative size passes this check but gives a capacity of 0
  // below, which makes its copy fail.
  if (pwszAddress == nullptr || nWideSize == 0 || pszAddress == nullptr || nNarrowSize == 0) {
    PEL_LOG(PEL_ERROR, kFunction, "Invalid Param.");
    return false;
  }
  const auto files = pellicor::OpenOptionFiles(kFunction, kConfigDirFailed);
  if (!files) return false;
  // The wide and narrow outputs come from two separate keys, not from one value converted twice.
  const auto wide = files->Read(Option::ServerIpAddress, kFunction).text;
  if (wide.empty()) {
    PEL_LOG(PEL_ERROR, kFunction, "GetPrivateProfileString failed forserver_ip_address");
    return false;
  }
  const auto narrow = files->Read(Option::ServerIp, kFunction).text;
  if (narrow.empty()) {
    PEL_LOG(PEL_ERROR, kFunction, "GetPrivateProfileString failed forserver_ip");
    return false;
  }
  // Both copies are bounded by the sizes the caller gives, in bytes.
  if (!pellicor::CopyToBuffer(pwszAddress, pellicor::WideCapacityOfBytes(nWideSize), wide) ||
      !pellicor::CopyToBuffer(pszAddress, nNarrowSize > 0 ? nNarrowSize : 0,
                              plat::ToUtf8(narrow))) {
    PEL_LOG(PEL_ERROR, kFunction, "Low buffer size.");
    // If the wide copy succeeded but the narrow one failed, the wide result is cleared too, so the
    // caller never gets only half of the address.
    if (pellicor::WideCapacityOfBytes(nWideSize) > 0) pwszAddress[0] = u'\0';
    return false;
  }
  PEL_LOG(PEL_DEBUG, kFunction, "Exit");
  return true;
}

ORV_EXPORT bool WINAPI GetServerCloudStartUpOptions(WORD* pwRpTaskThreadCount,
                                                    WORD* pwCpTaskThreadCount) {
  constexpr char kFunction[] = "GetServerCloudStartUpOptions";
  PEL_LOG(PEL_INFO, kFunction, "Entry");
  if (pwRpTaskThreadCount == nullptr || pwCpTaskThreadCount == nullptr) {
    PEL_LOG(PEL_ERROR, kFunction, "Invalid Param.");
    return false;
  }
  const auto files = pellicor::OpenOptionFiles(kFunction, kConfigDirFailed);
  if (!files) return false;
  // The acasadv.ini path is fetched only for the trace; %S prints the wide text through the narrow
  // format.
  const auto path = files->PathOf(pellicor::IniFile::AcasAdv);
  PEL_LOG(PEL_INFO, kFunction, "Ini file path is (%S)", path.c_str());
  *pwRpTaskThreadCount =
      static_cast<WORD>(files->ReadNumber(Option::RpTaskThreadCount, kFunction).value);
  *pwCpTaskThreadCount =
      static_cast<WORD>(files->ReadNumber(Option::CpTaskThreadCount, kFunction).value);
  PEL_LOG(PEL_DEBUG, kFunction, "Exit");
  return true;
}

ORV_EXPORT bool WINAPI GetDBConnectionObjectLimit(int nType, DWORD* pdwLimit) {
  constexpr char kFunction[] = "GetDBConnectionObjectLimit";
  const Option* option = PoolLimitOption(nType);
  // An unknown type with a valid pointer gets the default limit of 50 and succeeds without reading
  // the file.
  if (option == nullptr && pdwLimit != nullptr) {
    PEL_LOG(PEL_INFO, kFunction, "Unknown database type %d, using the default limit.", nType);
    *pdwLimit = kDefaultPoolLimit;
    return true;
  }
  // An unknown type reaches this call only with a null pointer, which the helper rejects; the
  // Mirelund option then serves only to fill the argument.
  return GetNumberWithDefault(kFunction, option != nullptr ? *option : Option::MaxMysqlMirelundCnt,
                              pdwLimit);
}

ORV_EXPORT bool WINAPI SetDBConnectionObjectLimit(int nType, DWORD dwLimit) {
  constexpr char kFunction[] = "SetDBConnectionObjectLimit";
  const Option* option = PoolLimitOption(nType);
  // An unknown type is refused before the files are opened, so nothing is written.
  if (option == nullptr) {
    PEL_LOG(PEL_ERROR, kFunction, "Invalid database type %d.", nType);
    return false;
  }
  return WriteInOrder(kFunction, {{*option, Decimal(dwLimit)}}, {kWriteFailed});
}

ORV_EXPORT bool WINAPI GetMaxAVThrottleLimit(DWORD* pdwLimit) {
  // The throttle getters differ only in their option; defaults and clamps come from each option's
  // spec.
  return GetNumberWithDefault("GetMaxAVThrottleLimit", Option::MaxThrottleCnt, pdwLimit);
}

ORV_EXPORT bool WINAPI GetAVThrottleNoRecordTimeInterval(DWORD* pdwInterval) {
  return GetNumberWithDefault("GetAVThrottleNoRecordTimeInterval", Option::AvThrottleNoRecInterval,
                              pdwInterval);
}

ORV_EXPORT bool WINAPI GetAVThrottleHaveRecordTimeInterval(DWORD* pdwInterval) {
  return GetNumberWithDefault("GetAVThrottleHaveRecordTimeInterval",
                              Option::AvThrottleFewRecInterval, pdwInterval);
}

ORV_EXPORT bool WINAPI GetAVThrottleOffLineClientDeleteInterval(DWORD* pdwInterval) {
  return GetNumberWithDefault("GetAVThrottleOffLineClientDeleteInterval",
                              Option::AvThrottleOffLineClientDelInt, pdwInterval);
}
