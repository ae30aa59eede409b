// A host program that links no copy of the database library and loads it
// with the dynamic loader alone, as a program of another maker would: so
// that nothing of the library is in the process but the copies it loads.
//   mirelund_import_host copy-gone-before|copy-gone-mid-import
//                        LIBRARY SECOND_COPY FILE LIVE_DB
//     Loads both copies; the second reads the file's policy list, imports
//     policies 3 and 5 once the first copy is unloaded, or while it is (the
//     import waits for LIVE_DB's write lock, which the host holds until
//     then), and reads the list again once the first is gone.
//   mirelund_import_host other-layer LIBRARY FILE
//     Makes a file-system layer of its own SQLite's default (an older
//     version of the interface, no system calls to change) before the
//     library loads; the library reads the file's policy list and imports
//     policies 3 and 5, and the layer is still the default after.
// Exit status 0 when every step worked, else the code of the step that did
// not (a library call that failed adds its error code, at most 19).
#include <dlfcn.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "grppol/records.h"

namespace {

enum Exit {
  kDone = 0,
  kUsage = 2,
  kNotAscii = 3,
  kNotLoaded = 4,
  kSameCopy = 5,
  kNoExport = 6,
  kNoHolder = 7,
  kLayerRefused = 8,
  kLayerReplaced = 9,
  kWrongList = 10,
  kFirstStillLoaded = 11,
  kReadFailed = 20,      // the policy list, first read
  kImportFailed = 40,    // the policy import
  kRereadFailed = 60,    // the policy list, read again
};

int Failed(Exit step, DWORD dwError) {
  return step + static_cast<int>(std::min<DWORD>(dwError, 19));
}

using ReadPoliciesFn = bool (*)(const WCHAR*, std::vector<ACPOLICY>**, DWORD*);
using FreePoliciesFn = bool (*)(std::vector<ACPOLICY>*);
using ImportPoliciesFn = bool (*)(std::vector<WORD>*, const WCHAR*, DWORD*);

// The test names only folders of ASCII names; anything else is refused
// rather than converted.
bool Widen(const char* pszPath, std::u16string* pWide) {
  for (const char* p = pszPath; *p != '\0'; ++p) {
    if (static_cast<unsigned char>(*p) > 0x7f) return false;
    pWide->push_back(static_cast<char16_t>(*p));
  }
  return true;
}

void* Load(const char* pszLibrary) { return dlopen(pszLibrary, RTLD_NOW | RTLD_LOCAL); }

// The policy list of the file through a loaded copy: kDone when it holds
// the two policies exported.
int ReadThrough(void* pLibrary, const std::u16string& file, Exit step) {
  auto pRead = reinterpret_cast<ReadPoliciesFn>(dlsym(pLibrary, "DBReadDBForPolicies"));
  auto pFree = reinterpret_cast<FreePoliciesFn>(dlsym(pLibrary, "DBFreePolicyVector"));
  if (pRead == nullptr || pFree == nullptr) return kNoExport;
  std::vector<ACPOLICY>* pvtPolicies = nullptr;
  DWORD dwError = 99;
  if (!pRead(file.c_str(), &pvtPolicies, &dwError)) return Failed(step, dwError);
  const bool bBoth = pvtPolicies->size() == 2;
  pFree(pvtPolicies);
  return bBoth ? kDone : kWrongList;
}

// Policies 3 and 5 of the file imported through a loaded copy.
int ImportThrough(void* pLibrary, const std::u16string& file) {
  auto pImport = reinterpret_cast<ImportPoliciesFn>(dlsym(pLibrary, "DBImportPolicies"));
  if (pImport == nullptr) return kNoExport;
  std::vector<WORD> vtIds = {3, 5};
  DWORD dwError = 99;
  if (!pImport(&vtIds, file.c_str(), &dwError) || dwError != 0)
    return Failed(kImportFailed, dwError);
  return kDone;
}

// A connection of the host's own holding a database's write lock.
class WriteLockHolder {
 public:
  explicit WriteLockHolder(const char* pszFile) {
    if (sqlite3_open_v2(pszFile, &db_, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK)
      bHeld_ = sqlite3_exec(db_, "begin immediate;", nullptr, nullptr, nullptr) == SQLITE_OK;
  }
  ~WriteLockHolder() { sqlite3_close(db_); }
  WriteLockHolder(const WriteLockHolder&) = delete;
  WriteLockHolder& operator=(const WriteLockHolder&) = delete;

  bool Held() const { return bHeld_; }
  void Release() { sqlite3_exec(db_, "commit;", nullptr, nullptr, nullptr); }

 private:
  sqlite3* db_ = nullptr;
  bool bHeld_ = false;
};

// A copy stays loaded while a thread that made thread-local objects of it
// with destructors lives (the C library's rule), and a copy makes some as
// it loads: the first copy is loaded by a thread that has ended before the
// copy is unloaded.
void* LoadOnThreadOfItsOwn(const char* pszLibrary) {
  void* pLibrary = nullptr;
  std::thread([&] { pLibrary = Load(pszLibrary); }).join();
  return pLibrary;
}

// Policies 3 and 5 imported through the second copy as the first is
// unloaded: mid-import (the import waits for LIVE_DB's write lock, held by
// the host, as the first copy goes), or before the import starts.
int ImportAsTheFirstGoes(void* pFirst, void* pSecond, const std::u16string& file,
                         const char* pszLive, bool bMidImport) {
  if (!bMidImport) {
    dlclose(pFirst);
    return ImportThrough(pSecond, file);
  }
  WriteLockHolder holder(pszLive);
  if (!holder.Held()) return kNoHolder;
  int nImport = kDone;
  std::thread importer([&] { nImport = ImportThrough(pSecond, file); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  dlclose(pFirst);
  holder.Release();
  importer.join();
  return nImport;
}

int SecondCopy(const char* pszFirst, const char* pszSecond, const std::u16string& file,
               const char* pszLive, bool bMidImport) {
  void* pFirst = LoadOnThreadOfItsOwn(pszFirst);
  void* pSecond = Load(pszSecond);
  if (pFirst == nullptr || pSecond == nullptr) return kNotLoaded;
  if (pFirst == pSecond) return kSameCopy;
  if (const int nRead = ReadThrough(pSecond, file, kReadFailed)) return nRead;
  if (const int nImport = ImportAsTheFirstGoes(pFirst, pSecond, file, pszLive, bMidImport))
    return nImport;
  if (dlopen(pszFirst, RTLD_NOW | RTLD_NOLOAD) != nullptr) return kFirstStillLoaded;
  if (const int nRead = ReadThrough(pSecond, file, kRereadFailed)) return nRead;
  dlclose(pSecond);
  return kDone;
}

// Another component's layer: the system's default as it was, of version 2
// and with no system calls to change, passing every call on.
sqlite3_vfs g_otherLayer;

int OtherLayer(const char* pszLibrary, const std::u16string& file) {
  sqlite3_vfs* pUnix = sqlite3_vfs_find(nullptr);
  if (pUnix == nullptr) return kLayerRefused;
  g_otherLayer = *pUnix;
  g_otherLayer.iVersion = 2;
  g_otherLayer.zName = "other-component";
  g_otherLayer.xSetSystemCall = nullptr;
  g_otherLayer.xGetSystemCall = nullptr;
  g_otherLayer.xNextSystemCall = nullptr;
  if (sqlite3_vfs_register(&g_otherLayer, 1) != SQLITE_OK) return kLayerRefused;
  void* pLibrary = Load(pszLibrary);
  if (pLibrary == nullptr) return kNotLoaded;
  if (const int nRead = ReadThrough(pLibrary, file, kReadFailed)) return nRead;
  if (const int nImport = ImportThrough(pLibrary, file)) return nImport;
  return sqlite3_vfs_find(nullptr) == &g_otherLayer ? kDone : kLayerReplaced;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string mode = argc > 1 ? argv[1] : "";
  std::u16string file;
  if ((mode == "copy-gone-before" || mode == "copy-gone-mid-import") && argc == 6) {
    if (!Widen(argv[4], &file)) return kNotAscii;
    return SecondCopy(argv[2], argv[3], file, argv[5], mode == "copy-gone-mid-import");
  }
  if (mode == "other-layer" && argc == 4) {
    if (!Widen(argv[3], &file)) return kNotAscii;
    return OtherLayer(argv[2], file);
  }
  return kUsage;
}
