#include "common/cipherkey.h"

#include <platform/win32.h>

#include <vector>

namespace {

// Long enough for any Blowfish key (56 bytes are used).
const DWORD kMaxKeyChars = 257;

struct KeySetting {
  const char16_t* pwszName;
  const char* pszDefault;
};

KeySetting SettingOf(CipherKeyKind eKind) {
  if (eKind == CipherKeyKind::ExportTool) return {u"ExportKey", "q4ne7xw2ktz9rbm"};
  if (eKind == CipherKeyKind::SecurityKeyAes)
    return {u"SecurityKeyAes", "Xq7RmT2vK9pLw4NcZ8hB3jF6sD"};
  return {u"LibraryKey", "V3KP8TQ2MX6RWN4D"};
}

std::u16string EnvironmentPath() {
  std::vector<char16_t> value(MAX_PATH + 1, 0);
  DWORD dwLen = GetEnvironmentVariableW(u"" ORV_CIPHER_KEYS_ENV, value.data(),
                                        static_cast<DWORD>(value.size()));
  if (dwLen >= value.size()) {
    value.assign(dwLen + 1, 0);
    dwLen = GetEnvironmentVariableW(u"" ORV_CIPHER_KEYS_ENV, value.data(),
                                    static_cast<DWORD>(value.size()));
    if (dwLen >= value.size()) return {};
  }
  return std::u16string(value.data(), dwLen);
}

// "orvcipher.ini" in the folder of the module that holds this code.
std::u16string BesideModulePath() {
  HMODULE hModule = nullptr;
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                              GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&SettingOf), &hModule))
    return {};
  std::vector<char16_t> path(4096, 0);
  DWORD dwLen = GetModuleFileNameW(hModule, path.data(), static_cast<DWORD>(path.size()));
  if (dwLen == 0 || dwLen >= path.size()) return {};
  const char16_t* pBegin = path.data();
  const char16_t* pSep = plat::FindLastPathSep(pBegin);
  if (!pSep) return {};
  std::u16string folder(pBegin, pSep + 1);
  return folder + u"" ORV_CIPHER_KEYS_FILE_NAME;
}

}  // namespace

const char* DefaultCipherKey(CipherKeyKind eKind) { return SettingOf(eKind).pszDefault; }

std::string GetCipherKey(CipherKeyKind eKind) {
  KeySetting setting = SettingOf(eKind);
  std::u16string file = EnvironmentPath();
  if (file.empty()) file = BesideModulePath();
  if (file.empty()) return setting.pszDefault;

  std::vector<char16_t> value(kMaxKeyChars, 0);
  DWORD dwLen = GetPrivateProfileStringW(u"" ORV_CIPHER_KEYS_SECTION, setting.pwszName, u"",
                                         value.data(), kMaxKeyChars, file.c_str());
  if (dwLen == 0) return setting.pszDefault;
  std::string key = plat::ToUtf8(std::u16string_view(value.data(), dwLen));
  return key.empty() ? std::string(setting.pszDefault) : key;
}
