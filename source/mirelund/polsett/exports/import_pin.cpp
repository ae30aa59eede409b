/*
 * Checks the file an import names before anything opens it. It pins the path, then refuses it when
 * the pin fails as "not a regular file" or when the pinned file is one of the server's live
 * databases; a refusal is logged, sets code 1 and closes the pin.
 */
#include "polsett/exports/import_pin.h"

#include <pellicor/pellicor.h>
#include <platform/files.h>

#include <string>
#include <string_view>

#include "shared/textconv.h"

namespace polsett {

namespace {

constexpr const WCHAR* kLiveFiles[] = {u"rizuvu.db", u"hestoril.db"};

// Whether the pinned file is one of the server's live databases, asked by
// device and inode of what their paths name now (a look that opens nothing).
bool IsLiveDatabase(const plat::PinnedFile& file) {
  WCHAR wszFolder[MAX_PATH] = {};
  if (!GetAdmnConConfigDir(wszFolder, sizeof(wszFolder))) return false;
  // Forces a terminator even if the directory lookup filled the whole buffer, so the u16string
  // built below stops inside it.
  wszFolder[MAX_PATH - 1] = u'\0';
  for (const WCHAR* pcwszFile : kLiveFiles) {
    std::string strUtf8;
    // A database path that cannot be converted is skipped rather than failing the whole check.
    if (!ConvertWideCharToUTF8((std::u16string(wszFolder) + pcwszFile).c_str(), strUtf8)) continue;
    if (file.IsFile(plat::NativePath(std::string_view(strUtf8)))) return true;
  }
  return false;
}

ImportPinResult Refuse(SectionCall& call, plat::PinnedFile& file, const char* pszLine,
                       const std::string& strPath) {
  call.Log(DBLOG_ERROR, pszLine, strPath.c_str());
  call.SetError(ERR_MIRELUND_INVALID_PARAM);
  file.Close();
  return ImportPinResult::Refused;
}

}  // namespace

ImportPinResult PinImportFile(SectionCall& call, const std::string& strPath,
                              plat::PinnedFile& file) {
  if (!file.Pin(strPath)) {
    // Only ERROR_INVALID_FUNCTION is read as "pinned something that is not a regular file"; any
    // other pin failure is reported as Missing and logs nothing.
    if (GetLastError() != ERROR_INVALID_FUNCTION) return ImportPinResult::Missing;
    return Refuse(call, file, "Import file is not a regular file: %s", strPath);
  }
  if (IsLiveDatabase(file))
    return Refuse(call, file, "Import file is a database of this server: %s", strPath);
  return ImportPinResult::Pinned;
}

}  // namespace polsett
