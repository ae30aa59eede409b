/*
 * Finds the config file in the folder of the module holding this code and reads its LOG_CONFIG
 * section. The size limit and level mask fall back to the caller's current values, and the include
 * and exclude lists are parsed from UTF-8.
 */
#include "log_config.h"

#include <string>

namespace sandrel {
namespace {

constexpr const WCHAR* kSection = u"LOG_CONFIG";
// Values are read up to 999 characters; one more unit tells a longer value
// (then cut) from one of exactly 999.
constexpr DWORD kMaxListChars = 999;

ModuleList ReadList(const WCHAR* pszKey, const WCHAR* pszPath) {
  WCHAR szText[kMaxListChars + 2] = {};
  // With a buffer of 1001 units the call returns at most 1000 characters, so a length of 1000
  // marks a longer value, which is cut to 999.
  DWORD len = GetPrivateProfileStringW(kSection, pszKey, u"", szText, kMaxListChars + 2, pszPath);
  bool bCut = len > kMaxListChars;
  if (bCut) len = kMaxListChars;
  return ParseModuleList(plat::ToUtf8(std::u16string_view(szText, len)), bCut);
}

}  // namespace

bool GetLogConfigPath(WCHAR (&szPath)[MAX_PATH]) {
  HMODULE hModule = nullptr;
  // The module is found from this function's address without changing its reference count, so
  // nothing needs releasing.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&GetLogConfigPath), &hModule)) {
    return false;
  }
  DWORD len = GetModuleFileNameW(hModule, szPath, MAX_PATH);
  // A length of MAX_PATH means the name was truncated.
  if (len == 0 || len >= MAX_PATH) return false;
  const WCHAR* pSep = plat::FindLastPathSep(szPath);
  // Keeps the folder up to and including the last separator; with none, only the file name is
  // used.
  size_t folderLen = pSep != nullptr ? static_cast<size_t>(pSep - szPath) + 1 : 0;
  szPath[folderLen] = u'\0';
  return wcscat_s(szPath, MAX_PATH, kLogConfigFileName) == 0;
}

LogConfig ReadLogConfig(const WCHAR* pszPath, DWORD dwCurrentMaxSize, DWORD dwCurrentMask) {
  LogConfig config;
  config.dwMaxLogSize =
      GetPrivateProfileIntW(kSection, u"LOG_SIZE", static_cast<INT>(dwCurrentMaxSize), pszPath);
  config.dwLevelMask =
      GetPrivateProfileIntW(kSection, u"LOG_LEVEL", static_cast<INT>(dwCurrentMask), pszPath);
  config.include = ReadList(u"LOG_INCLUDE", pszPath);
  config.exclude = ReadList(u"LOG_EXCLUDE", pszPath);
  return config;
}

}  // namespace sandrel
