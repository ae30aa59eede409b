#include "lodestow_policy/ownerfile.h"

#include <cerrno>
#include <climits>
#include <utility>

#include "lodestow_policy/tempfiles.h"

namespace {

// Removes the temporary file unless it has been renamed into place.
class TemporaryFile {
public:
  explicit TemporaryFile(std::u16string wstrPath) : m_wstrPath(std::move(wstrPath)) {}
  ~TemporaryFile() {
    if (!m_bKept) {
      const DWORD dwError = GetLastError();
      DeleteFileW(m_wstrPath.c_str());
      SetLastError(dwError);
    }
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  const WCHAR* Path() const { return m_wstrPath.c_str(); }
  void Keep() { m_bKept = true; }

private:
  std::u16string m_wstrPath;
  bool m_bKept = false;
};

bool WriteAll(int fd, const void* pData, size_t nBytes) {
  const char* p = static_cast<const char*>(pData);
  while (nBytes > 0) {
    const unsigned uChunk = nBytes > INT_MAX ? INT_MAX : static_cast<unsigned>(nBytes);
    if (_write(fd, p, uChunk) != static_cast<int>(uChunk)) return false;
    p += uChunk;
    nBytes -= uChunk;
  }
  return true;
}

}  // namespace

FileWriteResult WriteOwnerOnlyFile(const std::u16string& wstrPath, const void* pData,
                                   size_t nBytes) {
  // What a killed run of the time before temporary names had their own
  // prefix left under the file's name.
  DeleteFileW((wstrPath + u".part").c_str());
  // Created new, so the owner-only mode holds and a link planted under the
  // temporary name is not followed; a name left by a dead run of the same
  // process id is passed over.
  std::u16string wstrTemp;
  int fd = -1;
  for (int nTry = 0; fd < 0; ++nTry) {
    wstrTemp = TemporaryPathBeside(wstrPath, ".part");
    const errno_t nError = _wsopen_s(&fd, wstrTemp.c_str(),
                                     _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY, _SH_DENYNO,
                                     _S_IREAD | _S_IWRITE);
    if (nError != 0 && (nError != EEXIST || nTry == 100)) return FileWriteResult::OpenFailed;
  }
  TemporaryFile temp(wstrTemp);
  plat::UniqueFd file(fd);
  if (!WriteAll(file.get(), pData, nBytes) || !file.Close()) return FileWriteResult::WriteFailed;
  if (!MoveFileExW(temp.Path(), wstrPath.c_str(), MOVEFILE_REPLACE_EXISTING))
    return FileWriteResult::WriteFailed;
  temp.Keep();
  return FileWriteResult::Written;
}
