/*
 * Finds, reads, checks and rewrites the version file "ver.cnf". A path is given whole, built from
 * a folder and a file name (this module's directory and "ver.cnf" when either is null), or taken
 * as the default file beside this module. Reads load the whole file, check it with
 * CheckVersionImage and decode the record. Updates take the write lock, read the decoded record,
 * let a callback edit it, encode it by swapping nibbles and write the new image while the lock is
 * held; a failure caused only by the path leaves piError as the caller set it.
 */
#include "version_file.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include <platform/win32.h>

#include "nibbles.h"

namespace tobrane {
namespace {

constexpr char16_t kDefaultFileName[] = u"ver.cnf";
constexpr std::size_t kReadPiece = 1024;

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using UniqueFile = std::unique_ptr<FILE, FileCloser>;

// The length must stay below kMaxVersionPath so that the path and its terminator fit the fixed
// WCHAR buffers used here.
bool FitsInPath(const std::u16string& path) { return path.size() < kMaxVersionPath; }

std::u16string JoinPath(const std::u16string& folder, const char16_t* pwszFile) {
  return folder + u'\\' + pwszFile;
}

bool IsMissing(DWORD error) { return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND; }

// Opens the existing file for reading and writing: a file that could not be
// rewritten is refused before anything is read, as a write would be.
bool OpenExisting(const std::u16string& path, const char16_t* pwszMode, UniqueFile& file, int* piError) {
  // Cleared first so that an error code left over from an earlier call is not taken for a missing
  // file when the open fails.
  SetLastError(ERROR_SUCCESS);
  file.reset(_wfopen(path.c_str(), pwszMode));
  if (file) return true;
  *piError = IsMissing(GetLastError()) ? VERSIONCNF_ERROR_NOT_FOUND : 0;
  return false;
}

bool ReadAll(FILE* f, VersionImage& image, int* piError) {
  image.clear();
  std::uint8_t piece[kReadPiece];
  for (;;) {
    const std::size_t got = std::fread(piece, 1, sizeof(piece), f);
    image.insert(image.end(), piece, piece + got);
    // A short read ends the loop, whether it comes from the end of the file or from an error;
    // ferror below tells the two apart.
    if (got < sizeof(piece)) break;
  }
  if (std::ferror(f)) {
    *piError = VERSIONCNF_ERROR_READ;
    return false;
  }
  return true;
}

// Loads the whole file and checks its header, CRC and length.
bool LoadCheckedImage(const std::u16string& path, const char16_t* pwszMode, VersionImage& image, int* piError) {
  UniqueFile file;
  if (!OpenExisting(path, pwszMode, file, piError)) return false;
  if (!ReadAll(file.get(), image, piError)) return false;
  *piError = CheckVersionImage(image);
  return *piError == 0;
}

bool ResolvePath(const WCHAR* pwszPath, std::u16string& path) {
  if (pwszPath) {
    path = pwszPath;
    // A given path is used as it stands, with no check that the file exists; a missing file is
    // reported by the open instead.
    return FitsInPath(path);
  }
  return DefaultVersionFilePath(path);
}

// Takes the file's write lock: a setter reads, changes and writes the file
// while no other process or thread can, so no change is lost to another's.
// A missing file gives VERSIONCNF_ERROR_NOT_FOUND, as the open would.
bool LockForUpdate(const std::u16string& path, std::optional<plat::FileWriteLock>& lock,
                   int* piError) {
  lock.emplace(plat::NativePath(path), false);
  if (lock->held()) return true;
  *piError = IsMissing(GetLastError()) ? VERSIONCNF_ERROR_NOT_FOUND : 0;
  return false;
}

// The write procedure on a locked file: the stored record replaced, the
// CRC renewed, the whole image written over the file at once.
bool WriteLocked(const VERSIONCNF_STRUCT& encoded, const std::u16string& path, int* piError) {
  VersionImage image;
  // The file is read again, opened with r+b, so the stored record is replaced in the image as it
  // is on disk now.
  if (!LoadCheckedImage(path, u"r+b", image, piError)) return false;
  StoreEncodedRecord(image, encoded);
  const std::string_view bytes(reinterpret_cast<const char*>(image.data()), image.size());
  if (plat::ReplaceFileBytes(plat::NativePath(path), bytes)) return true;
  *piError = VERSIONCNF_ERROR_WRITE;
  return false;
}

}  // namespace

bool GetModuleDirectory(WCHAR* pwszOut, std::size_t cchOut) {
  HMODULE self = nullptr;
  // Looks up the module that contains this function, so the directory is that of this library and
  // not of the program that loaded it; the reference count is left unchanged, so nothing has to be
  // released.
  if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                          reinterpret_cast<LPCWSTR>(&GetModuleDirectory), &self))
    return false;
  WCHAR wszPath[kMaxVersionPath] = {};
  const DWORD cch = GetModuleFileNameW(self, wszPath, kMaxVersionPath);
  // A return of kMaxVersionPath or more means the name was cut short, so it is refused.
  if (cch == 0 || cch >= kMaxVersionPath) return false;
  WCHAR* pSep = const_cast<WCHAR*>(plat::FindLastPathSep(wszPath));
  if (!pSep) return false;
  *pSep = u'\0';
  if (wcslen(wszPath) >= cchOut) return false;
  return wcscpy_s(pwszOut, cchOut, wszPath) == 0;
}

bool DefaultVersionFilePath(std::u16string& path) {
  WCHAR wszFolder[kMaxVersionPath] = {};
  if (!GetModuleDirectory(wszFolder, kMaxVersionPath)) return false;
  path = JoinPath(wszFolder, kDefaultFileName);
  return FitsInPath(path);
}

bool GivenVersionFilePath(const WCHAR* pwszFolder, const WCHAR* pwszFile, std::u16string& path) {
  WCHAR wszFolder[kMaxVersionPath] = {};
  if (pwszFolder) {
    // The length search stops at kMaxVersionPath, so a folder that is too long or has no
    // terminator is refused before the copy.
    if (wcsnlen(pwszFolder, kMaxVersionPath) >= kMaxVersionPath) return false;
    wcscpy_s(wszFolder, kMaxVersionPath, pwszFolder);
  } else if (!GetModuleDirectory(wszFolder, kMaxVersionPath)) {
    return false;
  }
  path = JoinPath(wszFolder, pwszFile ? pwszFile : kDefaultFileName);
  // Unlike ResolvePath, this requires the file to exist, so a caller that names a folder or file
  // sees a missing file as a plain false.
  return FitsInPath(path) && PathFileExistsW(path.c_str());
}

bool GivenVersionFilePath(const char* pszFolder, const char* pszFile, std::u16string& path) {
  std::u16string folder;
  std::u16string file;
  // Each narrow part is converted to UTF-16 and checked for length before the wide overload joins
  // them; null parts stay null, so the defaults apply.
  if (pszFolder && (!plat::TryToU16(pszFolder, folder) || !FitsInPath(folder))) return false;
  if (pszFile && (!plat::TryToU16(pszFile, file) || !FitsInPath(file))) return false;
  return GivenVersionFilePath(pszFolder ? folder.c_str() : nullptr, pszFile ? file.c_str() : nullptr, path);
}

bool ReadVersionCnf(VERSIONCNF_STRUCT* pRecord, const WCHAR* pwszPath, int* piError) {
  std::u16string path;
  if (!ResolvePath(pwszPath, path)) return false;
  VersionImage image;
  // Opened for reading only, so a read works even on a file that cannot be written.
  if (!LoadCheckedImage(path, u"rb", image, piError)) return false;
  DecodeVersionRecord(image, pRecord);
  return true;
}

bool UpdateVersionCnf(const WCHAR* pwszPath, int* piError,
                      const std::function<bool(VERSIONCNF_STRUCT&)>& edit) {
  std::u16string path;
  if (!ResolvePath(pwszPath, path)) return false;
  std::optional<plat::FileWriteLock> lock;
  if (!LockForUpdate(path, lock, piError)) return false;
  VERSIONCNF_STRUCT record;
  // The path is already resolved here, so ReadVersionCnf uses it as it stands.
  if (!ReadVersionCnf(&record, path.c_str(), piError)) return false;
  if (!edit(record)) return false;
  // Encodes the edited record for the file; the same swap decodes it again.
  SwapNibbles(reinterpret_cast<std::uint8_t*>(&record), sizeof(record));
  return WriteLocked(record, path, piError);
}

bool ReadVersionPair(BYTE* pbPair, const WCHAR* pwszPath, int* piError, PairKind which) {
  VERSIONCNF_STRUCT record;
  if (!ReadVersionCnf(&record, pwszPath, piError)) return false;
  // Copies two bytes, major then minor, from the pair chosen by which.
  std::memcpy(pbPair, PairOf(record, which), 2);
  return true;
}

bool SetVersionPair(const BYTE* pbPair, const WCHAR* pwszPath, int* piError, PairKind which) {
  return UpdateVersionCnf(pwszPath, piError, [&](VERSIONCNF_STRUCT& record) {
    std::memcpy(PairOf(record, which), pbPair, 2);
    return true;
  });
}

}  // namespace tobrane
