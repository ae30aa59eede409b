// The web console's address: HTTPS mode and page-folder URL from the CGI
// environment of the calling program, the web port and virtual folder name
// from "acasconf.ini".
#include <pellicor/pellicor.h>
#include <platform/win32.h>

#include <optional>
#include <string>

#include "buffer_copy.h"
#include "option_reader.h"
#include "page_url.h"
#include "trace.h"

namespace {

using pellicor::Option;

// Reads a variable in two calls: the first, with no buffer, returns the size needed including the
// terminator, and the second fills a string of that size and returns the length without it. For
// example, "on" gives needed 3 and length 2, and the string is then cut to 2.
std::optional<std::string> Environment(const char* name) {
  const DWORD needed = GetEnvironmentVariableA(name, nullptr, 0);
  if (needed == 0) return std::nullopt;
  std::string value(needed, '\0');
  const DWORD length = GetEnvironmentVariableA(name, value.data(), needed);
  // A result at least as large as the buffer means the value grew after the size was taken, so the
  // buffer no longer fits it.
  if (length >= needed) return std::nullopt;  // changed between the two calls
  value.resize(length);
  return value;
}

}  // namespace

ORV_EXPORT bool WINAPI GetAdmnConWebIsHTTPSMode(void) {
  constexpr char kFunction[] = "GetAdmnConWebIsHTTPSMode";
  PEL_LOG(PEL_DEBUG, kFunction, "Called...");
  // HTTPS is compared ignoring case, so "ON" counts as on. An unset variable, or any value other
  // than on or off, falls back to HTTP.
  const auto https = Environment("HTTPS");
  if (!https) {
    PEL_LOG(PEL_ERROR, kFunction, "Error HTTPS not found. Using HTTP.");
    return false;
  }
  if (_stricmp(https->c_str(), "on") == 0) {
    PEL_LOG(PEL_INFO, kFunction, "Success 1...");
    return true;
  }
  if (_stricmp(https->c_str(), "off") == 0) {
    PEL_LOG(PEL_INFO, kFunction, "Success 2...");
    return false;
  }
  PEL_LOG(PEL_ERROR, kFunction, "Error HTTPS value not supported.");
  PEL_LOG(PEL_ERROR, kFunction, "%s", https->c_str());
  PEL_LOG(PEL_DEBUG, kFunction, "Success...");
  return false;
}

// Builds the origin, then the virtual root taken from SCRIPT_NAME, then the page folder. The
// buffer size is checked against the three variables' total length plus kPageUrlExtraBytes before
// anything is written.
ORV_EXPORT bool WINAPI GetAdmnConPageDirUrl(char* pszUrl, DWORD dwSize) {
  constexpr char kFunction[] = "GetAdmnConPageDirURL";
  if (pszUrl == nullptr) {
    PEL_LOG(PEL_ERROR, kFunction, "Invalid Params");
    return false;
  }
  static constexpr const char* kVariables[] = {"SERVER_NAME", "SERVER_PORT", "SCRIPT_NAME"};
  std::string values[3];
  std::size_t lengths = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const auto value = Environment(kVariables[i]);
    if (!value) {
      PEL_LOG(PEL_ERROR, kFunction, "Error %s not found", kVariables[i]);
      return false;
    }
    values[i] = *value;
    lengths += value->size();
  }
  const std::string& host = values[0];
  const std::string& port = values[1];
  const std::string& script = values[2];
  if (dwSize < lengths + pellicor::kPageUrlExtraBytes) {
    PEL_LOG(PEL_ERROR, kFunction, "Error Insufficient buffer size");
    return false;
  }

  // Reads HTTPS again through GetAdmnConWebIsHTTPSMode, so the scheme follows that function's
  // rules.
  std::string url = pellicor::PageUrlOrigin(GetAdmnConWebIsHTTPSMode(), host, port);
  // The origin is copied into the caller's buffer here, before the virtual root is looked for, so
  // a failure at that later step comes after the buffer has been handed the origin.
  pellicor::CopyToBuffer(pszUrl, dwSize, url);
  PEL_LOG(PEL_INFO, kFunction, "PageDirUrl %s", pszUrl);
  const auto root = pellicor::PageUrlVirtualRoot(script);
  if (!root) {
    PEL_LOG(PEL_ERROR, kFunction, "Error /cgi/ not found");
    return false;
  }
  url.append(*root);
  PEL_LOG(PEL_INFO, kFunction, "PageDirUrl %s", url.c_str());
  url.append(pellicor::kPageFolder);
  PEL_LOG(PEL_INFO, kFunction, "PageDirUrl %s", url.c_str());
  pellicor::CopyToBuffer(pszUrl, dwSize, url);
  PEL_LOG(PEL_DEBUG, kFunction, "Success");
  return true;
}

// pbyIsHttps is optional and is set only when the SslEnable option was read. On each failure path
// after the files open, *pwPort is set to 0.
ORV_EXPORT bool WINAPI GetAdmnConWebPort(WORD* pwPort, BYTE* pbyIsHttps) {
  constexpr char kFunction[] = "GetAdmnconWebPort";
  PEL_LOG(PEL_INFO, kFunction, "Start");
  if (pwPort == nullptr) {
    PEL_LOG(PEL_ERROR, kFunction, "Invalid Param.");
    return false;
  }
  const auto files = pellicor::OpenOptionFiles(kFunction, "GetAdmnConConfigDir failed");
  if (!files) return false;

  const auto sslEnable = files->Read(Option::SslEnable, kFunction).text;
  if (sslEnable.empty()) {
    PEL_LOG(PEL_ERROR, kFunction,
            "GetPrivateProfileStringW failed for PELLICOR_AGENT_SERVER_INI_SSL_ENABLE_W");
  } else {
    // _wtoi turns "1" into true, and "0" or non-numeric text into false.
    const bool https = _wtoi(sslEnable.c_str()) != 0;
    if (pbyIsHttps != nullptr) *pbyIsHttps = https ? 1 : 0;
    const Option portOption = https ? Option::HttpsPort : Option::HttpPort;
    const auto port = files->Read(portOption, kFunction).text;
    if (!port.empty()) {
      *pwPort = static_cast<WORD>(_wtoi(port.c_str()));
      PEL_LOG(PEL_INFO, kFunction, "End");
      return true;
    }
    PEL_LOG(PEL_ERROR, kFunction, "GetPrivateProfileStringW failed for %S",
            pellicor::Spec(portOption).key);
  }
  *pwPort = 0;
  PEL_LOG(PEL_INFO, kFunction, "Exception caught:(%d)", 1);
  return false;
}

ORV_EXPORT bool WINAPI GetWebVirtualDirectoryNameW(WCHAR* pwszName, DWORD dwCapacity) {
  // Needs room for at least one character plus the terminator.
  if (pwszName == nullptr || dwCapacity < 2) return false;
  // The buffer is cleared first, so every later failure leaves it as an empty string.
  pwszName[0] = u'\0';
  const auto files = pellicor::OptionFiles::Open();
  if (!files) return false;
  const auto name = files->Read(Option::VirtualFolderName, nullptr).text;
  // A name that doesn't fit is refused rather than cut: a cut name would
  // point the console at another folder.
  return !name.empty() && pellicor::CopyToBuffer(pwszName, dwCapacity, name);
}
