// The server's root folder (the App Paths entry of the management server in
// the registry) and the libraries the tool loads from it by full path.
#ifndef LODESTOW_ROOTLIB_H
#define LODESTOW_ROOTLIB_H

#include <platform/win32.h>

#include <string>

#include "lodestow_policy/toollog.h"

// Fills pwszRootDir (MAX_PATH characters, zeroed by the caller) with the
// root folder, ending in a separator. False, with a log line, when the
// value is missing or the folder with its separator does not fit.
bool GetAdminRootDir(WCHAR* pwszRootDir);

// For the user, after GetAdminRootDir failed: the registry store the tool
// read and the "Path" it found there (or that it found none), and what to
// check; lines ending in "\n".
std::string RootFolderFailureText();

// Loads the named library (a Windows name: "mirelund.dll") from the root
// folder; the caller releases it with FreeLibrary. Null on failure, logged.
HMODULE LoadDllFromAdminRootDir(const WCHAR* pwszDllName);

// A library of the root folder for one export step, released at the end of
// the scope. Failures are logged through the step's log at the step's level.
class CRootLibrary {
 public:
  CRootLibrary(CToolLog& log, DWORD dwLevel, const WCHAR* pwszDllName);
  CRootLibrary(const CRootLibrary&) = delete;
  CRootLibrary& operator=(const CRootLibrary&) = delete;
  ~CRootLibrary();

  bool Loaded() const { return m_hModule != nullptr; }

  // The export of that name, or null ("GetProcAddress fail for <name>").
  template <typename Fn>
  Fn Find(const char* pszName) {
    return reinterpret_cast<Fn>(reinterpret_cast<void*>(FindAddress(pszName)));
  }

  // The export of that name, which must be the very function this program
  // is linked to: the root folder's copy of a library the program already
  // uses has to be that copy (installations link the two names), or the
  // step would read through a second instance with globals of its own.
  template <typename Fn>
  Fn FindLinked(const char* pszName, Fn pfnLinked) {
    Fn pfn = Find<Fn>(pszName);
    if (pfn == nullptr || pfn == pfnLinked) return pfn;
    m_log.Write(m_dwLevel, u"%hs of the root folder is not the library already loaded.", pszName);
    return nullptr;
  }

 private:
  FARPROC FindAddress(const char* pszName);

  CToolLog& m_log;
  DWORD m_dwLevel;
  HMODULE m_hModule;
};

#endif
