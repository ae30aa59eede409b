// GetRoamingInfo: reads and decodes the roaming-information file.
#include <pellicor/pellicor.h>
#include <platform/win32.h>

#include <cstdio>
#include <memory>

#include "roaming_decode.h"
#include "trace.h"

namespace {

constexpr char kFunction[] = "GetRoamingInfo";

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

}  // namespace

ORV_EXPORT bool WINAPI GetRoamingInfo(const WCHAR* pcwszFilePath, ROAMING_INFO* pInfo,
                                      DWORD* pdwError) {
  PEL_LOG(PEL_DEBUG, kFunction, "Entry");
  if (pcwszFilePath == nullptr || pInfo == nullptr || pdwError == nullptr) {
    PEL_LOG(PEL_ERROR, kFunction, "NULL Parameter received");
    return false;
  }
  *pdwError = ERROR_SUCCESS;

  File file(_wfopen(pcwszFilePath, u"rb"));
  if (!file) {
    *pdwError = GetLastError();
    PEL_LOGW(PEL_ERROR, kFunction, u"_open failed for %s :: %u", pcwszFilePath, *pdwError);
    return false;
  }
  std::uint8_t raw[pellicor::kRoamingFileBytes];
  const std::size_t read = std::fread(raw, 1, sizeof(raw), file.get());
  if (read != sizeof(raw)) {
    // A short file sets no error of its own; report it as the end of the
    // file so that the caller never sees a failure with code 0.
    *pdwError = std::ferror(file.get()) ? plat::Win32ErrorFromErrno(errno) : ERROR_HANDLE_EOF;
    file.reset();
    PEL_LOGW(PEL_ERROR, kFunction, u"uiBytesToRead != uiBytesActuallyRead :: %u", *pdwError);
    return false;
  }
  file.reset();
  *pInfo = pellicor::DecodeRoamingInfo(raw);
  PEL_LOG(PEL_DEBUG, kFunction, "Exit");
  return true;
}
