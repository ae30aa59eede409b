// The outside `registry` library over an INI store (registry.h).
#include "platform/registry.h"

#include <cstdlib>
#include <cstring>

#include <orv_defaults.h>

#include "platform/misc.h"
#include "platform/profile.h"
#include "platform/text.h"
#include "profile_internal.h"

namespace {

// Only these four roots have a name; any other handle makes SectionOf return empty, which callers
// report as ERROR_INVALID_PARAMETER.
const char16_t* RootName(HKEY root) {
  if (root == HKEY_CLASSES_ROOT) return u"HKEY_CLASSES_ROOT";
  if (root == HKEY_CURRENT_USER) return u"HKEY_CURRENT_USER";
  if (root == HKEY_LOCAL_MACHINE) return u"HKEY_LOCAL_MACHINE";
  if (root == HKEY_USERS) return u"HKEY_USERS";
  return nullptr;
}

// "<root>|<key path>", the store's section of a key; empty when invalid.
std::u16string SectionOf(HKEY root, LPCWSTR keyPath) {
  const char16_t* name = RootName(root);
  if (!name || !keyPath) return {};
  std::u16string path(keyPath);
  while (!path.empty() && path.front() == u'|') path.erase(0, 1);
  return std::u16string(name) + u'|' + path;
}

std::u16string ValueKey(LPCWSTR valueName) {
  // A null or empty value name is stored under the key "@".
  return valueName && *valueName ? std::u16string(valueName) : std::u16string(u"@");
}

}  // namespace

extern "C" {

BYTE GetRegValueW(HKEY root, LPCWSTR keyPath, LPCWSTR valueName, LPVOID buffer, DWORD bufferBytes) {
  const std::u16string section = SectionOf(root, keyPath);
  if (section.empty() || !buffer || bufferBytes < sizeof(WCHAR)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::u16string file = plat::ToU16(plat::RegistryFile());
  std::u16string value;
  if (!plat::detail::ReadProfileValue(file.c_str(), section, ValueKey(valueName), value)) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return 0;
  }
  const size_t n = value.size();
  // Room is counted in bytes and includes the terminator: a 5-unit value needs 12 bytes, and a
  // smaller buffer gets nothing copied.
  if ((n + 1) * sizeof(WCHAR) > bufferBytes) {
    SetLastError(ERROR_MORE_DATA);
    return 0;
  }
  std::memcpy(buffer, value.data(), n * sizeof(WCHAR));
  static_cast<WCHAR*>(buffer)[n] = 0;
  return 1;
}

}  // extern "C"

namespace plat {

std::string RegistryFile() {
  const char* env = std::getenv("ORV_REGISTRY_FILE");
  // A set, non-empty environment variable replaces the built-in default path.
  return env && *env ? std::string(env) : std::string(ORV_REGISTRY_FILE_DEFAULT);
}

bool SetRegValueW(HKEY root, LPCWSTR keyPath, LPCWSTR valueName, LPCWSTR value) {
  const std::u16string section = SectionOf(root, keyPath);
  if (section.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  const std::u16string file = ToU16(RegistryFile());
  // Goes through WritePrivateProfileStringW, so its validation and locking apply and a null value
  // deletes the entry.
  return WritePrivateProfileStringW(section.c_str(), ValueKey(valueName).c_str(), value,
                                    file.c_str()) != FALSE;
}

}  // namespace plat
