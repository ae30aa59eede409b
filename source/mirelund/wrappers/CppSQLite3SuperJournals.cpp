// The super-journals a commit of several files leaves beside the main file
// when its process dies before any file's journal names them: SQLite only
// ever removes a super-journal that a journal it rolls back names, so
// these would stay for good.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "wrappers/CppSQLite3.h"

namespace {

// "-mj" and nine hexadecimal digits, as SQLite names them.
constexpr char kSuperJournalMark[] = "-mj";
constexpr size_t kSuperJournalDigits = 9;
// A journal names its super-journal at its end.
constexpr off_t kJournalTail = 8192;
// A super-journal names one journal a file of the commit, each a path.
constexpr off_t kMaxSuperJournal = 1 << 20;

bool IsSuperJournalOf(std::string_view svName, std::string_view svMain) {
  const size_t nMark = std::strlen(kSuperJournalMark);
  if (svName.size() != svMain.size() + nMark + kSuperJournalDigits ||
      svName.substr(0, svMain.size()) != svMain ||
      svName.substr(svMain.size(), nMark) != kSuperJournalMark)
    return false;
  for (const char ch : svName.substr(svMain.size() + nMark))
    if (!std::isxdigit(static_cast<unsigned char>(ch))) return false;
  return true;
}

// The bytes of a regular file from the offset on (at most nMax); empty when
// it cannot be read. Journals carry no locks, so reading one drops none.
std::string ReadFrom(const std::string& strPath, bool bTail, off_t nMax) {
  const int fd = open(strPath.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return std::string();
  std::string strBytes;
  struct stat st;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
    const off_t nFrom = bTail && st.st_size > nMax ? st.st_size - nMax : 0;
    strBytes.resize(static_cast<size_t>(std::min(st.st_size - nFrom, nMax)));
    const ssize_t nRead = pread(fd, &strBytes[0], strBytes.size(), nFrom);
    strBytes.resize(nRead > 0 ? static_cast<size_t>(nRead) : 0);
  }
  close(fd);
  return strBytes;
}

// Whether a journal the super-journal lists still names it: then it is the
// super-journal of a commit SQLite has yet to roll back, or to finish.
bool StillNamed(const std::string& strSuper) {
  const std::string strList = ReadFrom(strSuper, false, kMaxSuperJournal);
  for (size_t nAt = 0; nAt < strList.size();) {
    const size_t nEnd = strList.find('\0', nAt);
    const std::string strJournal = strList.substr(nAt, nEnd - nAt);
    if (!strJournal.empty() &&
        ReadFrom(strJournal, true, kJournalTail).find(strSuper) != std::string::npos)
      return true;
    if (nEnd == std::string::npos) break;
    nAt = nEnd + 1;
  }
  return false;
}

}  // namespace

void CppSQLite3DB::removeStaleSuperJournals() {
  CallGuard guard(m_callLock);
  checkDB();
  const std::string strMain = fileName();
  const size_t nSlash = strMain.rfind('/');
  if (strMain.empty() || nSlash == std::string::npos) return;
  const std::string strFolder = strMain.substr(0, nSlash + 1);
  std::unique_ptr<DIR, int (*)(DIR*)> folder(opendir(strFolder.c_str()), closedir);
  if (!folder) return;
  std::vector<std::string> vtStale;
  while (const dirent* pEntry = readdir(folder.get())) {
    if (!IsSuperJournalOf(pEntry->d_name, std::string_view(strMain).substr(nSlash + 1))) continue;
    const std::string strSuper = strFolder + pEntry->d_name;
    if (!StillNamed(strSuper)) vtStale.push_back(strSuper);
  }
  for (const std::string& strSuper : vtStale) unlink(strSuper.c_str());
}
