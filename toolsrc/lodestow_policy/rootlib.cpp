/*
 * Finds the management server's root folder from the "Path" value of its App Paths registry key
 * and loads libraries from that folder by full path. GetAdminRootDir reads the value and appends
 * '/' when it does not already end in a separator. LoadDllFromAdminRootDir joins that folder with
 * a library name, refuses paths of MAX_PATH units or more, and loads the result. CRootLibrary owns
 * one such module for a scope and looks up its exports, logging each failure at the level its step
 * gave. RootFolderFailureText rereads the same value only to tell the user why the folder could
 * not be used.
 */
#include "lodestow_policy/rootlib.h"

#include <unistd.h>

#include <platform/files.h>
#include <platform/modules.h>
#include <platform/registry.h>
#include <platform/text.h>

#include <string>
#include <vector>

namespace {

// The App Paths entry of the management server; the version digits are
// part of the fixed name.
const WCHAR kAppPathsKey[] =
    u"SOFTWARE|Microsoft|Windows|CurrentVersion|App Paths|gantrel704.EXE";

// The key as the registry store's section names it.
std::string StoreSection() {
  // The '|' separators are kept as the key is written, giving
  // "[HKEY_LOCAL_MACHINE|SOFTWARE|...|gantrel704.EXE]".
  return "[HKEY_LOCAL_MACHINE|" + plat::ToUtf8(kAppPathsKey) + "]";
}

}  // namespace

std::string RootFolderFailureText() {
  const std::string store = plat::RegistryFile();
  // An unreadable store is reported first, since no value could then have been found in it.
  if (access(store.c_str(), R_OK) != 0)
    return "Error: The registry store " + store +
           " cannot be read, so the ORV server's root folder is not known.\n"
           "Run the tool on the ORV server's machine, or name the store in ORV_REGISTRY_FILE.\n";
  // Longer than any root folder the tool takes, to show what is there.
  std::vector<WCHAR> value(4 * MAX_PATH, 0);
  // The size passed leaves out the last unit, so the zero-filled vector stays terminated however
  // long the value is.
  if (!GetRegValueW(HKEY_LOCAL_MACHINE, kAppPathsKey, u"Path", value.data(),
                    static_cast<DWORD>((value.size() - 1) * sizeof(WCHAR))))
    return "Error: The registry store " + store + " has no \"Path\" value in " + StoreSection() +
           ", so the ORV server's root folder is not known.\n"
           "Check that the ORV server is installed on this machine.\n";
  // Reached when the value exists; it is shown as read, for instance empty or too long for the
  // MAX_PATH buffer of GetAdminRootDir.
  return "Error: The \"Path\" value in " + StoreSection() + " of " + store + " is \"" +
         plat::ToUtf8(value.data()) + "\", which cannot be used as the server's root folder.\n";
}

bool GetAdminRootDir(WCHAR* pwszRootDir) {
  CToolLog log(u"GetAdminRootDir");
  log.Write(TOOLLOG_PROGRESS, u"Start");
  if (pwszRootDir == nullptr) {
    log.Write(TOOLLOG_ERROR, u"Invalid parameter.");
    return false;
  }
  // The size is the caller's MAX_PATH units in bytes; the log line always reports
  // ERROR_FILE_NOT_FOUND, not a code taken from the call.
  if (!GetRegValueW(HKEY_LOCAL_MACHINE, kAppPathsKey, u"Path", pwszRootDir,
                    MAX_PATH * sizeof(WCHAR))) {
    log.Write(TOOLLOG_ERROR, u"RegQueryValueEx() Failed with path(%s) and error(%u).", kAppPathsKey,
              static_cast<unsigned>(ERROR_FILE_NOT_FOUND));
    // The buffer is cleared on every failure, so callers never see part of a value.
    pwszRootDir[0] = 0;
    return false;
  }
  const size_t cch = std::char_traits<char16_t>::length(pwszRootDir);
  // An empty value also takes a separator and becomes "/".
  if (cch == 0 || !plat::IsPathSep(pwszRootDir[cch - 1])) {
    // A folder that leaves no room for its separator is refused, not cut.
    if (cch + 1 >= MAX_PATH) {
      log.Write(TOOLLOG_ERROR, u"Root folder too long.");
      pwszRootDir[0] = 0;
      return false;
    }
    // With MAX_PATH 260, a 258-unit value gets '/' at index 258 and its terminator at 259; a
    // 259-unit value was refused above.
    pwszRootDir[cch] = u'/';
    pwszRootDir[cch + 1] = 0;
  }
  log.Write(TOOLLOG_PROGRESS, u"End");
  return true;
}

HMODULE LoadDllFromAdminRootDir(const WCHAR* pwszDllName) {
  CToolLog log(u"LoadDllFromAdminRootDir");
  log.Write(TOOLLOG_PROGRESS, u"Start");
  if (pwszDllName == nullptr) {
    log.Write(TOOLLOG_ERROR, u"Invalid Input");
    return nullptr;
  }
  WCHAR wszPath[MAX_PATH] = {};
  if (!GetAdminRootDir(wszPath)) {
    log.Write(TOOLLOG_ERROR, u"GetAdmnConRootDir Failed.");
    return nullptr;
  }
  std::u16string wstrPath(wszPath);
  wstrPath += pwszDllName;
  // The joined path must leave room for its terminator within MAX_PATH units, as the folder did.
  if (wstrPath.size() >= MAX_PATH) {
    log.Write(TOOLLOG_ERROR, u"StringCchCatW Failed.");
    return nullptr;
  }
  log.Write(TOOLLOG_PROGRESS, u"Loading DLL (%s)", wstrPath.c_str());
  // With a full path, LOAD_WITH_ALTERED_SEARCH_PATH makes the library's own dependencies resolve
  // from its folder first.
  HMODULE hModule = LoadLibraryExW(wstrPath.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (hModule == nullptr) {
    log.Write(TOOLLOG_ERROR, u"LoadLibraryExW failed for (%s) Dll with Error : (%lu)",
              wstrPath.c_str(), static_cast<unsigned long>(GetLastError()));
    return nullptr;
  }
  log.Write(TOOLLOG_PROGRESS, u"End");
  return hModule;
}

CRootLibrary::CRootLibrary(CToolLog& log, DWORD dwLevel, const WCHAR* pwszDllName)
    : m_log(log), m_dwLevel(dwLevel), m_hModule(LoadDllFromAdminRootDir(pwszDllName)) {
  // Logged at the step's level, on top of the error lines LoadDllFromAdminRootDir already wrote.
  if (m_hModule == nullptr) m_log.Write(m_dwLevel, u"LoadDllFromAdminRootDir Failed...");
}

CRootLibrary::~CRootLibrary() {
  if (m_hModule != nullptr) FreeLibrary(m_hModule);
}

FARPROC CRootLibrary::FindAddress(const char* pszName) {
  // Without a module every lookup yields null and is logged, so callers may test each export
  // instead of Loaded().
  FARPROC pfn = m_hModule != nullptr ? GetProcAddress(m_hModule, pszName) : nullptr;
  if (pfn == nullptr) m_log.Write(m_dwLevel, u"GetProcAddress fail for %hs", pszName);
  return pfn;
}
