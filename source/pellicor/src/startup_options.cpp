// GetAgentServerStartUpOptions: the agent server's start-up record from
// "acasconf.ini" and "acasadv.ini".
#include <pellicor/pellicor.h>
#include <platform/win32.h>

#include "buffer_copy.h"
#include "option_reader.h"
#include "trace.h"

namespace {

using pellicor::Option;
using pellicor::OptionFiles;
using Options = AGENT_SERVER_STARTUP_OPTIONS;

constexpr char kFunction[] = "GetAgentServerStartUpOptions";

// Binds an option to the DWORD member it fills, so that each group below is read by one loop.
struct NumberField {
  Option option;
  DWORD Options::*field;
};

// Read in this order, between the steps that need more than a number.
constexpr NumberField kCommFields[] = {
    {Option::CommRecvTimeout, &Options::dwCommRecvTimeout},
    {Option::CommSendTimeout, &Options::dwCommSendTimeout},
    {Option::CommThrdCnt, &Options::dwCommThreadCount},
    {Option::CgiClientConTimeInterval, &Options::dwCgiClientConTimeInterval},
    {Option::CommQueueSize, &Options::dwCommQueueSize},
};
constexpr NumberField kCgiCommFields[] = {
    {Option::CspMsgSize, &Options::dwCspMsgSize},
    {Option::CgiCommRecvTimeout, &Options::dwCgiCommRecvTimeout},
    {Option::CgiCommSendTimeout, &Options::dwCgiCommSendTimeout},
    {Option::CgiCommThrdCnt, &Options::dwCgiCommThreadCount},
    {Option::CgiCommQueueSize, &Options::dwCgiCommQueueSize},
};
constexpr NumberField kThreadFields[] = {
    {Option::ClientConnectThreadCnt, &Options::dwClientConnectThreadCount},
    {Option::QueuedClientThreadCnt, &Options::dwQueuedClientThreadCount},
    {Option::ReportProcessThreadCnt, &Options::dwReportProcessThreadCount},
    {Option::ReportQueueSize, &Options::dwReportQueueSize},
    {Option::QueuedClientThreadCntMax, &Options::dwQueuedClientThreadCountMax},
};

template <std::size_t N>
void ReadNumbers(const OptionFiles& files, const NumberField (&fields)[N], Options& options) {
  for (const NumberField& f : fields) {
    // Only the clamped number is kept and the empty flag is dropped, so an empty row with no
    // substitute stores 0.
    options.*(f.field) = static_cast<DWORD>(files.ReadNumber(f.option, kFunction).value);
  }
}

// A connection mode; an unknown text leaves the field as it was.
void ReadMode(const OptionFiles& files, Option option, DWORD& field) {
  // Both connection-mode rows default to "connectionmodenormal" when missing or empty, so only a
  // present text outside the three modes leaves the field unchanged.
  const auto text = files.Read(option, kFunction).text;
  if (const auto mode = pellicor::ParseConnectionMode(text)) field = *mode;
}

bool UsesCertificate(DWORD mode) {
  return mode == PELLICOR_CONNECTION_MODE_SSL || mode == PELLICOR_CONNECTION_MODE_TLS;
}

// The configuration folder followed by the option's value.
bool ReadFilePath(const OptionFiles& files, Option option, WCHAR (&field)[MAX_PATH]) {
  const auto value = files.Read(option, kFunction).text;
  // CertFilePath and KeyFilePath have no default text, so a missing or empty key lands here and
  // fails the whole read.
  if (value.empty()) {
    PEL_LOG(PEL_ERROR, kFunction, "Certificate file path is empty hence returning");
    return false;
  }
  // The value is joined to the configuration folder with no separator added, and the read fails
  // when the joined path does not fit MAX_PATH.
  if (!pellicor::CopyToBuffer(field, MAX_PATH, files.ConfigDir() + value)) {
    PEL_LOGW(PEL_ERROR, kFunction, u"File path of %s is too long.", pellicor::Spec(option).key);
    return false;
  }
  return true;
}

bool ReadCertificatePaths(const OptionFiles& files, Options& options) {
  // Short-circuits: the key path is not read when the certificate path fails.
  return ReadFilePath(files, Option::CertFilePath, options.wszCertFilePath) &&
         ReadFilePath(files, Option::KeyFilePath, options.wszKeyFilePath);
}

bool ReadPorts(const OptionFiles& files, Options& options) {
  const auto serverPort = files.ReadNumber(Option::ServerPort, kFunction);
  // ServerPort has no default text, so empty is set for both a missing and a blank key, and the
  // start-up read then fails.
  if (serverPort.empty) {
    PEL_LOG(PEL_ERROR, kFunction, "GetPrivateProfileString failed for serverport");
    return false;
  }
  // The cast keeps the low 16 bits of the number.
  options.wServerPort = static_cast<WORD>(serverPort.value);
  const auto cgiPort = files.ReadNumber(Option::CgiPort, kFunction).value;
  const auto cgiPortRange = files.ReadNumber(Option::CgiPortRange, kFunction).value;
  options.wCgiPort = static_cast<WORD>(cgiPort);
  // With the defaults, 6780 + 10 gives a CGI port range of 6780 to 6790.
  options.wCgiPortMax = static_cast<WORD>(cgiPort + cgiPortRange);
  return true;
}

bool ReadRedirection(const OptionFiles& files, Options& options) {
  const auto name = files.Read(Option::NewServerName, kFunction).text;
  // NewServerName has no default, so a missing key copies an empty name; its UTF-8 form must fit
  // the field.
  if (!pellicor::CopyToBuffer(options.szRedirectServerName, sizeof(options.szRedirectServerName),
                              plat::ToUtf8(name))) {
    PEL_LOG(PEL_ERROR, kFunction, "Redirection server name is too long.");
    return false;
  }
  options.wRedirectServerPort =
      static_cast<WORD>(files.ReadNumber(Option::NewServerPort, kFunction).value);
  return true;
}

bool Fill(const OptionFiles& files, Options& options) {
  // Ports come first: without a server port nothing else is read.
  if (!ReadPorts(files, options)) return false;

  ReadNumbers(files, kCommFields, options);
  ReadMode(files, Option::ConnectionMode, options.dwConnectionMode);
  if (UsesCertificate(options.dwConnectionMode) && !ReadCertificatePaths(files, options)) {
    return false;
  }

  ReadNumbers(files, kCgiCommFields, options);
  ReadMode(files, Option::CgiConnectionMode, options.dwCgiConnectionMode);
  // The paths checked here are those already in the record. They were filled above when the main
  // mode needed them, or else they are the caller's own, since the record starts as a copy of the
  // caller's.
  if (UsesCertificate(options.dwCgiConnectionMode) &&
      (options.wszCertFilePath[0] == u'\0' || options.wszKeyFilePath[0] == u'\0')) {
    PEL_LOG(PEL_INFO, kFunction,
            "Certificate file and key file is not set in case of normal connection hence "
            "setting it for CGI since SSL or TLS is set");
    if (!ReadCertificatePaths(files, options)) return false;
  }

  if (!ReadRedirection(files, options)) return false;
  // Thread counts are read last; ClientConnectThreadCnt is raised to at least 1 by its clamp.
  ReadNumbers(files, kThreadFields, options);
  return true;
}

}  // namespace

ORV_EXPORT bool WINAPI GetAgentServerStartUpOptions(AGENT_SERVER_STARTUP_OPTIONS* pOptions) {
  PEL_LOG(PEL_DEBUG, kFunction, "Entry");
  if (pOptions == nullptr) {
    PEL_LOG(PEL_ERROR, kFunction, "NULL Parameter received");
    return false;
  }
  // The folder is resolved once here and shared by every read in Fill.
  const auto files = pellicor::OpenOptionFiles(kFunction, "GetAdmnConConfigDir failed");
  if (!files) return false;

  // Filled on a copy so that a failure leaves the caller's record as it was.
  AGENT_SERVER_STARTUP_OPTIONS options = *pOptions;
  if (!Fill(*files, options)) return false;
  *pOptions = options;
  PEL_LOG(PEL_DEBUG, kFunction, "Exit");
  return true;
}
