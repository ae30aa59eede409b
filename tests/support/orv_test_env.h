// The surroundings a test program sets up before it calls the libraries: a
// temporary folder, environment variables for one scope, small file helpers,
// and a private server installation (registry store, "ver.cnf" beside the
// libraries, server root with its configuration folder).
//
// Header only, so that a test program can use it by including it: test
// headers of one library are included by the tests of others.
#ifndef ORV_TESTS_SUPPORT_ORV_TEST_ENV_H
#define ORV_TESTS_SUPPORT_ORV_TEST_ENV_H

#include <gtest/gtest.h>

#include <platform/win32.h>

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <system_error>
#include <vector>

#include "when_gone.h"

namespace orvtest {

namespace fs = std::filesystem;

// The App Paths entry whose "Path" value names the server's root folder.
inline constexpr char16_t kAppPathKey[] =
    u"SOFTWARE|Microsoft|Windows|CurrentVersion|App Paths|gantrel704.exe";

// Sets an environment variable for the scope (a null value unsets it) and
// puts the old value back at the end.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    const char* old = ::getenv(name);
    hadOld_ = old != nullptr;
    if (old) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
  ~ScopedEnv() {
    if (hadOld_) {
      ::setenv(name_.c_str(), old_.c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::string old_;
  bool hadOld_ = false;
};

// A folder of this process's own on a memory file system with room when
// TMPDIR names no folder, else the system's temporary folder: for an
// installation whose SQLite files are synced at every commit, which a test
// needs no durability of (on a loaded disk those syncs, not the tests, took
// the time). The folder goes when the process ends, also when it is killed
// (a test killed by its ctest time-out leaves nothing in memory), and with
// it whatever the process left there. Benchmarks keep the system's
// temporary folder.
inline fs::path MemoryTempRoot() {
  const char* tmpdir = ::getenv("TMPDIR");
  if (tmpdir != nullptr && *tmpdir != '\0') return tmpdir;
  static const fs::path root = [] {
    const std::uint64_t kMinFree = std::uint64_t{1} << 30;
    const char* memory = "/dev/shm";
    struct statvfs info;
    const std::string name = UniqueProcessName();
    if (!name.empty() && ::access(memory, W_OK | X_OK) == 0 && ::statvfs(memory, &info) == 0 &&
        std::uint64_t{info.f_bavail} * info.f_frsize >= kMinFree) {
      // Handed to the watcher before it is made, under a name no other
      // process uses: ended at whatever moment (a signal to the process
      // group that ends the hand-over ends this process too), the program
      // leaves no folder the watcher does not remove.
      const fs::path folder = std::string(memory) + "/orv-test-" + name;
      if (RemoveWhenGone(folder) && ::mkdir(folder.c_str(), 0700) == 0) return folder;
    }
    return fs::temp_directory_path();
  }();
  return root;
}

// A new folder under `parent` (the system's temporary folder unless given),
// named after `stem`, removed with everything in it at the end of the scope.
class TempFolder {
 public:
  explicit TempFolder(const std::string& stem, const fs::path& parent = fs::temp_directory_path()) {
    std::string pattern = (parent / (stem + "_XXXXXX")).string();
    if (::mkdtemp(&pattern[0]) == nullptr) ADD_FAILURE() << "mkdtemp failed for " << pattern;
    path_ = pattern;
  }
  ~TempFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

inline void WriteBytes(const fs::path& file, const std::vector<std::uint8_t>& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const fs::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << text;
}

// The file's bytes as they are; empty when it can't be read.
inline std::string ReadText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A file's permission bits, owner and group.
struct FileOwnership {
  unsigned mode = 0;
  unsigned uid = 0;
  unsigned gid = 0;
  bool operator==(const FileOwnership& o) const {
    return mode == o.mode && uid == o.uid && gid == o.gid;
  }
};

inline std::ostream& operator<<(std::ostream& out, const FileOwnership& o) {
  return out << std::oct << o.mode << std::dec << " " << o.uid << ":" << o.gid;
}

// All zero when the file can't be seen.
inline FileOwnership OwnershipOf(const fs::path& file) {
  struct stat st = {};
  if (stat(file.c_str(), &st) != 0) return {};
  return {static_cast<unsigned>(st.st_mode & 07777), st.st_uid, st.st_gid};
}

// Gives a file the mode and, when the test runs as root, an owner and group
// that no test account has (as an installer may leave it); returns what the
// file then has, for a test to check that a rewrite keeps it.
inline FileOwnership GiveAway(const fs::path& file, unsigned mode) {
  chmod(file.c_str(), mode);
  if (geteuid() == 0 && chown(file.c_str(), 4321, 4322) != 0) return {};
  return OwnershipOf(file);
}

// A UTF-16 (little-endian) file such as the event log, as text; an odd
// last byte is left out.
inline std::u16string ReadUtf16Text(const fs::path& file) {
  const std::string bytes = ReadText(file);
  std::u16string text(bytes.size() / 2, u'\0');
  if (!text.empty()) std::memcpy(&text[0], bytes.data(), text.size() * 2);
  return text;
}

// "ver.cnf" as the installer writes it: an 8-byte header whose bytes 4-7
// hold the CRC-32 of everything from offset 8, 8 further bytes, then the
// 1060-byte version record (version pair at 1056) with its nibbles swapped.
inline std::vector<std::uint8_t> VersionFile(std::uint8_t major, std::uint8_t minor) {
  std::vector<std::uint8_t> image(16 + 1060, 0);
  image[16 + 1056] = static_cast<std::uint8_t>((major << 4) | (major >> 4));
  image[16 + 1057] = static_cast<std::uint8_t>((minor << 4) | (minor >> 4));
  std::uint32_t crc = 0xFFFFFFFFu;
  for (std::size_t i = 8; i < image.size(); ++i) {
    crc ^= image[i];
    for (int bit = 0; bit < 8; ++bit) crc = (crc & 1u) ? (0xEDB88320u ^ (crc >> 1)) : (crc >> 1);
  }
  crc = ~crc;
  for (int i = 0; i < 4; ++i) image[4 + i] = static_cast<std::uint8_t>(crc >> (8 * i));
  return image;
}

// A private server installation under a new temporary folder: its own
// registry store (ORV_REGISTRY_FILE), a "modules" folder that the libraries
// take for their own (ORV_MODULE_DIR) holding "ver.cnf" of version 7.4, and
// a root folder "server" with its "config" folder. The registry does not
// name the root until SetRootValue is called.
class ServerInstallation {
 public:
  explicit ServerInstallation(const std::string& stem,
                              const fs::path& parent = fs::temp_directory_path())
      : base_(stem, parent),
        registry_("ORV_REGISTRY_FILE", (base_.Path() / "registry.ini").string()),
        modules_("ORV_MODULE_DIR", Modules().string()) {
    fs::create_directories(Modules());
    fs::create_directories(Config());
    InstallVersion(7, 4);
  }

  const fs::path& Base() const { return base_.Path(); }
  fs::path Modules() const { return Base() / "modules"; }
  fs::path Root() const { return Base() / "server"; }
  fs::path Config() const { return Root() / "config"; }

  void InstallVersion(std::uint8_t major, std::uint8_t minor) const {
    WriteBytes(Modules() / "ver.cnf", VersionFile(major, minor));
  }
  // Names a root folder in the App Paths entry (the configuration library
  // reads it once a process).
  static bool SetRootValue(const std::u16string& value, const char16_t* key = kAppPathKey) {
    return plat::SetRegValueW(HKEY_LOCAL_MACHINE, key, u"Path", value.c_str()) != FALSE;
  }
  bool NameRoot() const { return SetRootValue(plat::ToU16(Root().string())); }

 private:
  TempFolder base_;
  ScopedEnv registry_;
  ScopedEnv modules_;
};

}  // namespace orvtest

#endif
