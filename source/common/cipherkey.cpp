#include "common/cipherkey.h"

#include <platform/win32.h>
#include <sys/stat.h>

#include <string.h>

#include <chrono>
#include <mutex>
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

std::string ReadKey(const std::u16string& file, const KeySetting& setting) {
  std::vector<char16_t> value(kMaxKeyChars, 0);
  DWORD dwLen = GetPrivateProfileStringW(u"" ORV_CIPHER_KEYS_SECTION, setting.pwszName, u"",
                                         value.data(), kMaxKeyChars, file.c_str());
  std::string key = plat::ToUtf8(std::u16string_view(value.data(), dwLen));
  explicit_bzero(value.data(), value.size() * sizeof(char16_t));
  return key;
}

// What the key file was when its keys were read: another file at the path,
// or a rewrite of it, reads the keys again.
struct FileStamp {
  bool bExists = false;
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtim{}, ctim{};

  bool operator==(const FileStamp& o) const {
    return bExists == o.bExists && dev == o.dev && ino == o.ino && size == o.size &&
           mtim.tv_sec == o.mtim.tv_sec && mtim.tv_nsec == o.mtim.tv_nsec &&
           ctim.tv_sec == o.ctim.tv_sec && ctim.tv_nsec == o.ctim.tv_nsec;
  }
};

FileStamp StampOf(const std::u16string& file) {
  struct stat st;
  FileStamp stamp;
  if (::stat(plat::NativePath(file).c_str(), &st) != 0) return stamp;
  stamp.bExists = true;
  stamp.dev = st.st_dev;
  stamp.ino = st.st_ino;
  stamp.size = st.st_size;
  stamp.mtim = st.st_mtim;
  stamp.ctim = st.st_ctim;
  return stamp;
}

// The keys last read, with the file they came from. Every password
// encipherment asks for its key, and a look at the file costs more than the
// encipherment, so a file named as before is looked at again only after
// kRecheckInterval, and read again only when it changed.
class KeyCache {
 public:
  static constexpr std::chrono::milliseconds kRecheckInterval{100};

  std::string Get(CipherKeyKind eKind, const std::u16string& file) {
    const size_t nKind = static_cast<size_t>(eKind);
    const auto now = std::chrono::steady_clock::now();
    std::lock_guard<std::mutex> lock(m_mutex);
    if (file != m_file || now >= m_recheckAt) {
      const FileStamp stamp = StampOf(file);
      if (file != m_file || !(stamp == m_stamp)) Reset(file, stamp);
      m_recheckAt = now + kRecheckInterval;
    }
    if (!m_bRead[nKind]) {
      m_keys[nKind] = m_stamp.bExists ? ReadKey(file, SettingOf(eKind)) : std::string();
      m_bRead[nKind] = true;
    }
    return m_keys[nKind];
  }

 private:
  void Reset(const std::u16string& file, const FileStamp& stamp) {
    for (size_t i = 0; i < kKinds; ++i) {
      explicit_bzero(&m_keys[i][0], m_keys[i].size());
      m_keys[i].clear();
      m_bRead[i] = false;
    }
    m_file = file;
    m_stamp = stamp;
  }

  static constexpr size_t kKinds = 3;
  std::mutex m_mutex;
  std::u16string m_file;
  FileStamp m_stamp;
  std::chrono::steady_clock::time_point m_recheckAt;
  std::string m_keys[kKinds];
  bool m_bRead[kKinds] = {};
};

KeyCache& Cache() {
  static KeyCache* const cache = new KeyCache;  // used by threads still running at exit
  return *cache;
}

}  // namespace

const char* DefaultCipherKey(CipherKeyKind eKind) { return SettingOf(eKind).pszDefault; }

std::string GetCipherKey(CipherKeyKind eKind) {
  KeySetting setting = SettingOf(eKind);
  std::u16string file = EnvironmentPath();
  if (file.empty()) file = BesideModulePath();
  if (file.empty()) return setting.pszDefault;
  std::string key = Cache().Get(eKind, file);
  return key.empty() ? std::string(setting.pszDefault) : key;
}
