#include <platform/files.h>
#include <platform/win32.h>

#include <string>

#include "shared/textconv.h"

namespace {

const size_t kWorkChars = MAX_PATH;
const DWORD kMaxAttempts = 0xFFFFFF;

INT64 FileTimeNow() {
  FILETIME ft;
  GetSystemTimeAsFileTime(&ft);
  return static_cast<INT64>((static_cast<ULONGLONG>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
}

std::u16string Decimal(INT64 llValue) {
  std::string digits = std::to_string(llValue);
  return std::u16string(digits.begin(), digits.end());
}

enum class Claim { Created, Exists, Failed };

// Creates the file only when no file of that name exists, so the name is
// ours alone once this succeeds. Owner-only whatever the umask: the export
// files and working copies named here hold enciphered passwords.
Claim ClaimName(const std::u16string& path) {
  if (plat::CreateNewOwnerOnlyFile(plat::NativePath(path))) return Claim::Created;
  return GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS
             ? Claim::Exists
             : Claim::Failed;
}

}  // namespace

bool GetTempFileName(const WCHAR* pcwszFolder, const WCHAR* pcwszPrefix, WCHAR* pwszOut,
                     WORD nCapacity) {
  if (!pcwszFolder || !pcwszPrefix || !pwszOut) return false;
  std::u16string folder(pcwszFolder);
  if (folder.size() >= kWorkChars) return false;
  if (folder.empty() || !plat::IsPathSep(folder.back())) folder += u'\\';
  if (folder.size() >= kWorkChars) return false;
  std::u16string prefix(pcwszPrefix);
  if (prefix.size() >= kWorkChars) return false;

  // Attempts that read the same clock tick take the next number, so every
  // attempt tries a name of its own.
  INT64 llLast = -1;
  for (DWORD dwAttempt = 0; dwAttempt < kMaxAttempts; ++dwAttempt) {
    INT64 llNow = FileTimeNow();
    if (llNow <= llLast) llNow = llLast + 1;
    llLast = llNow;
    std::u16string name = folder + prefix + Decimal(llNow) + u".tmp";
    // The numbers only grow, so a name that does not fit now never will.
    if (name.size() >= kWorkChars || name.size() >= nCapacity) return false;
    switch (ClaimName(name)) {
      case Claim::Created:
        name.copy(pwszOut, name.size());
        pwszOut[name.size()] = 0;
        return true;
      case Claim::Exists:
        continue;
      case Claim::Failed:
        return false;
    }
  }
  return false;
}
