/*
 * Makes and removes two temporary copies of an open SQLite export file in the admin console's temp
 * folder. Make claims both names first, through GetTempFileName with the prefixes "polimp" (the
 * work copy) and "polold" (the old copy). It then copies the open file into each name through its
 * own connection. DropOld can drop the old copy early. The destructor removes whatever is left.
 * Remove clears each path after deleting it, so every file is deleted at most once, whichever of
 * these runs first.
 */
#include "acpolset/working_copies.h"

#include <pellicor/pellicor.h>
#include <platform/files.h>

#include <string>

#include "shared/textconv.h"

namespace acpolset {

namespace {

constexpr WCHAR kWorkPrefix[] = u"polimp";
constexpr WCHAR kOldPrefix[] = u"polold";

bool Fail(polsett::SectionCall& call, const char* pszMessage) {
  call.Log(DBLOG_ERROR, "%s", pszMessage);
  call.SetError(ERR_MIRELUND_INVALID_PARAM);
  return false;
}

// A new empty file of the prefix in the temp folder, claimed for this
// import alone.
bool ClaimName(const WCHAR* pcwszFolder, const WCHAR* pcwszPrefix, std::u16string& wstrPath) {
  // The name is built in a fixed MAX_PATH buffer. wstrPath is assigned only on success, so after a
  // failure it keeps its earlier value.
  WCHAR wszPath[MAX_PATH] = {};
  if (!GetTempFileName(pcwszFolder, pcwszPrefix, wszPath, MAX_PATH)) return false;
  wstrPath = wszPath;
  return true;
}

}  // namespace

// No call object exists here, so a failed delete is not logged. Paths already cleared by DropOld
// or by a failed Make are skipped.
WorkingCopies::~WorkingCopies() {
  Remove(nullptr, m_wstrOld);
  Remove(nullptr, m_wstrWork);
}

bool WorkingCopies::Make(polsett::SectionCall& call, CppSQLite3DB& file) {
  WCHAR wszTemp[MAX_PATH] = {};
  if (!GetAdmnConTempDir(wszTemp, sizeof(wszTemp))) return Fail(call, "GetAdmnConTempDir failed.");
  // Forces a terminator in case the folder text filled the whole buffer.
  wszTemp[MAX_PATH - 1] = u'\0';
  // If the work name was claimed and the old name was not, only the work copy's empty file exists.
  // m_wstrOld is still empty, so removing the work copy is enough.
  if (!ClaimName(wszTemp, kWorkPrefix, m_wstrWork) || !ClaimName(wszTemp, kOldPrefix, m_wstrOld)) {
    Remove(&call, m_wstrWork);
    return Fail(call, "GetTempFileName failed for the working copies.");
  }
  try {
    // Both copies come from the same connection. Any copy exception deletes both names, including
    // a copy that was already written.
    file.copyTo(plat::NativePath(m_wstrOld).c_str());
    file.copyTo(plat::NativePath(m_wstrWork).c_str());
  } catch (const CppSQLite3Exception& e) {
    call.Log(DBLOG_ERROR, "Export file copy failed (Error -> %s)", e.message());
    Remove(&call, m_wstrOld);
    Remove(&call, m_wstrWork);
    return Fail(call, "Export file could not be copied.");
  }
  return true;
}

void WorkingCopies::DropOld(polsett::SectionCall& call) { Remove(&call, m_wstrOld); }

void WorkingCopies::Remove(polsett::SectionCall* pCall, std::u16string& wstrPath) {
  if (wstrPath.empty()) return;
  // Only a failed delete with a call object is logged. The path is cleared either way.
  if (!DeleteFileW(wstrPath.c_str()) && pCall != nullptr) {
    const std::string strLine = "DeleteFileW failed(%S), Err (" + std::to_string(GetLastError()) +
                                ") but not returning.";
    pCall->LogWide(DBLOG_WARN, strLine.c_str(), wstrPath);
  }
  wstrPath.clear();
}

}  // namespace acpolset
