/*
 * Makes the private copy that an import reads instead of the caller's file. plat::PrivateCopy pins
 * what the path names. A pin failing with ERROR_INVALID_FUNCTION marks a file that is not regular
 * and is refused. Every other pin failure is Missing and is left for the open to report. A pinned
 * file that is one of the server's live databases is refused. Otherwise a temp name is claimed and
 * the pinned file is copied there. Each refusal logs the path, sets ERR_MIRELUND_INVALID_PARAM and
 * closes the copy.
 */
#include "polsett/exports/import_copy.h"

#include <pellicor/pellicor.h>
#include <platform/files.h>

#include <string>
#include <string_view>

#include "shared/textconv.h"

namespace polsett {

namespace {

constexpr WCHAR kCopyPrefix[] = u"impcpy";
constexpr const WCHAR* kLiveFiles[] = {u"rizuvu.db", u"hestoril.db"};

// Whether the pinned file is one of the server's live databases, asked by
// device and inode of what their paths name now (a look that opens nothing).
bool IsLiveDatabase(const plat::PrivateCopy& copy) {
  WCHAR wszFolder[MAX_PATH] = {};
  // Without a configuration folder the file is treated as no live database and the import goes on.
  if (!GetAdmnConConfigDir(wszFolder, sizeof(wszFolder))) return false;
  // Terminates the buffer's last character in case the folder call filled it.
  wszFolder[MAX_PATH - 1] = u'\0';
  for (const WCHAR* pcwszFile : kLiveFiles) {
    std::string strUtf8;
    // A live path that does not convert to UTF-8 is skipped; the other live file is still checked.
    if (!ConvertWideCharToUTF8((std::u16string(wszFolder) + pcwszFile).c_str(), strUtf8)) continue;
    if (copy.IsFile(plat::NativePath(std::string_view(strUtf8)))) return true;
  }
  return false;
}

// A new owner-only file in the temp folder, claimed for this import alone.
bool ClaimCopyName(std::string& strPath) {
  WCHAR wszTemp[MAX_PATH] = {};
  WCHAR wszPath[MAX_PATH] = {};
  if (!GetAdmnConTempDir(wszTemp, sizeof(wszTemp))) return false;
  wszTemp[MAX_PATH - 1] = u'\0';
  // A failed name claim makes ClaimCopyName return false, which MakeImportCopy treats as an
  // unreadable file.
  if (!GetTempFileName(wszTemp, kCopyPrefix, wszPath, MAX_PATH)) return false;
  strPath = plat::NativePath(wszPath);
  return true;
}

ImportCopyResult Refuse(SectionCall& call, plat::PrivateCopy& copy, const char* pszLine,
                        const std::string& strPath) {
  call.Log(DBLOG_ERROR, pszLine, strPath.c_str());
  call.SetError(ERR_MIRELUND_INVALID_PARAM);
  copy.Close();
  return ImportCopyResult::Refused;
}

}  // namespace

ImportCopyResult MakeImportCopy(SectionCall& call, const std::string& strPath,
                                plat::PrivateCopy& copy) {
  if (!copy.Pin(strPath)) {
    // Only ERROR_INVALID_FUNCTION is refused here; any other pin failure returns Missing without a
    // log line or a close.
    if (GetLastError() != ERROR_INVALID_FUNCTION) return ImportCopyResult::Missing;
    return Refuse(call, copy, "Import file is not a regular file: %s", strPath);
  }
  if (IsLiveDatabase(copy))
    return Refuse(call, copy, "Import file is a database of this server: %s", strPath);
  std::string strCopy;
  if (!ClaimCopyName(strCopy) || !copy.CopyTo(strCopy)) {
    // The last error is read for the log before Refuse makes calls of its own.
    call.Log(DBLOG_ERROR, "Import file could not be copied (Err %u).",
             static_cast<unsigned>(GetLastError()));
    return Refuse(call, copy, "Import file could not be read: %s", strPath);
  }
  return ImportCopyResult::Copied;
}

}  // namespace polsett
