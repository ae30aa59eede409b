#include "lodestow_policy/archive.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <platform/files.h>
#include <platform/text.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <system_error>

#include "common/textconv.h"
#include "lodestow_policy/folderpath.h"
#include "lodestow_policy/tempfiles.h"
#include "lodestow_policy/toollog.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// Both ends of a pipe that closes on exec: the child reports through it why
// it could not start the program, and an exec that succeeds closes it.
class ExecReportPipe {
 public:
  ExecReportPipe() { m_bOk = pipe2(m_fds, O_CLOEXEC) == 0; }
  ExecReportPipe(const ExecReportPipe&) = delete;
  ExecReportPipe& operator=(const ExecReportPipe&) = delete;
  ~ExecReportPipe() {
    CloseWriteEnd();
    if (m_bOk) close(m_fds[0]);
  }
  bool Ok() const { return m_bOk; }
  int WriteEnd() const { return m_fds[1]; }
  void CloseWriteEnd() {
    if (m_bOk && m_fds[1] >= 0) close(m_fds[1]);
    m_fds[1] = -1;
  }
  // After the child started: true when its exec succeeded.
  bool ExecSucceeded() {
    CloseWriteEnd();
    int nError = 0;
    ssize_t n = 0;
    while ((n = read(m_fds[0], &nError, sizeof(nError))) < 0 && errno == EINTR) {
    }
    return n == 0;
  }

 private:
  int m_fds[2] = {-1, -1};
  bool m_bOk = false;
};

// In the child between fork and exec (async-signal-safe calls only): the
// folder, standard streams on /dev/null, and the end of the child when the
// tool ends, so a killed run leaves no archiver writing behind it.
[[noreturn]] void ExecChild(char* const* argv, const char* pszFolder, pid_t parent,
                            int nReportFd) {
  int nError = 0;
  const int nNull = open("/dev/null", O_RDWR);
  if ((pszFolder != nullptr && chdir(pszFolder) != 0) || nNull < 0 ||
      dup2(nNull, 0) < 0 || dup2(nNull, 1) < 0 || dup2(nNull, 2) < 0 ||
      prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
    nError = errno;
  } else {
    execve(argv[0], argv, environ);
    nError = errno;
  }
  ssize_t nIgnored = write(nReportFd, &nError, sizeof(nError));
  (void)nIgnored;
  _exit(127);
}

// The process's umask set to owner-only for one scope; a child started
// inside it creates its files owner-only from their first byte.
class OwnerOnlyUmask {
 public:
  OwnerOnlyUmask() : m_old(umask(S_IRWXG | S_IRWXO)) {}
  OwnerOnlyUmask(const OwnerOnlyUmask&) = delete;
  OwnerOnlyUmask& operator=(const OwnerOnlyUmask&) = delete;
  ~OwnerOnlyUmask() { umask(m_old); }

 private:
  mode_t m_old;
};

std::string ArchiverPath() {
  const char* pszSetting = std::getenv(ORV_LODESTOW_7ZIP_ENV);
  return pszSetting != nullptr && *pszSetting != 0 ? pszSetting : ORV_LODESTOW_7ZIP_DEFAULT;
}

// The folder's absolute native form ending in '/'; empty when it cannot be
// had.
std::string NativeFolder(const WCHAR* pwszFolder) {
  return AbsoluteFolder(plat::NativePath(std::u16string_view(pwszFolder)));
}

void RemoveEntry(CToolLog& log, const fs::path& path) {
  std::error_code ec;
  fs::remove_all(path, ec);
  if (ec) log.Write(TOOLLOG_ERROR, u"DeleteFile failed for %hs, Error = %lu", path.c_str(),
                    static_cast<unsigned long>(ec.value()));
}

// 7-Zip's add command into a new archive under a name of this run, started
// in the export folder so that the entries keep their relative names.
bool RunArchiver(CToolLog& log, const std::string& strFolder, const std::string& strTemporary,
                 const std::vector<std::string>& vtWritten) {
  std::vector<std::string> vtArgs = {ArchiverPath(), "a", "-tzip", "-bso0", "-bsp0",
                                     strTemporary, "--"};
  vtArgs.insert(vtArgs.end(), vtWritten.begin(), vtWritten.end());
  std::string strCommand;
  for (const std::string& arg : vtArgs) strCommand += "\"" + arg + "\" ";
  log.Write(TOOLLOG_PROGRESS, u"Command : %hs", strCommand.c_str());
  if (vtArgs[0].empty() || vtArgs[0][0] != '/') {
    log.Write(TOOLLOG_ERROR, u"The archiver is not named by an absolute path.");
    return false;
  }
  int nExit = 0;
  // The archive holds the policies' passwords: never readable by others,
  // not even while it is being written.
  OwnerOnlyUmask ownerOnly;
  if (!RunProcessAndWait(vtArgs, &nExit, strFolder.c_str())) {
    log.Write(TOOLLOG_ERROR, u"failed to create Export.zip");
    return false;
  }
  if (nExit != 0) {
    log.Write(TOOLLOG_ERROR, u"The archiver failed with exit status %d.", nExit);
    return false;
  }
  return true;
}

// Removes what was packed; a folder of packed files goes once it is empty.
void RemovePacked(CToolLog& log, const std::string& strFolder,
                  const std::vector<std::string>& vtWritten) {
  std::set<std::string> folders;
  for (const std::string& entry : vtWritten) {
    if (unlink((strFolder + entry).c_str()) != 0 && errno != ENOENT)
      log.Write(TOOLLOG_ERROR, u"DeleteFile failed for %hs, Error = %lu", entry.c_str(),
                static_cast<unsigned long>(errno));
    const size_t slash = entry.find('/');
    if (slash != std::string::npos) folders.insert(entry.substr(0, slash));
  }
  for (const std::string& folder : folders) {
    if (rmdir((strFolder + folder).c_str()) != 0 && errno != ENOTEMPTY && errno != EEXIST)
      log.Write(TOOLLOG_ERROR, u"RemoveDirectory failed for %hs, Error = %lu", folder.c_str(),
                static_cast<unsigned long>(errno));
  }
}

}  // namespace

bool RunProcessAndWait(const std::vector<std::string>& vtArgs, int* pnExitStatus,
                       const char* pszFolder) {
  if (vtArgs.empty() || pnExitStatus == nullptr) return false;
  std::vector<char*> vtArgv;
  for (const std::string& arg : vtArgs) vtArgv.push_back(const_cast<char*>(arg.c_str()));
  vtArgv.push_back(nullptr);
  ExecReportPipe report;
  if (!report.Ok()) return false;
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) return false;
  if (pid == 0) ExecChild(vtArgv.data(), pszFolder, parent, report.WriteEnd());
  const bool bStarted = report.ExecSucceeded();
  int nStatus = 0;
  while (waitpid(pid, &nStatus, 0) < 0) {
    if (errno != EINTR) return false;
  }
  if (!bStarted) return false;
  *pnExitStatus = WIFEXITED(nStatus) ? WEXITSTATUS(nStatus) : -1;
  return true;
}

int DeleteFilesFromFolder(const WCHAR* pwszFolder) {
  CToolLog log(u"DeleteFilesFromFolder");
  log.Write(TOOLLOG_PROGRESS, u"Start");
  if (pwszFolder == nullptr) return 0;
  const std::string strFolder = NativeFolder(pwszFolder);
  log.Write(TOOLLOG_PROGRESS, u"szDirectory:%hs", strFolder.c_str());
  std::error_code ec;
  for (fs::directory_iterator it(strFolder, ec), end; !ec && it != end; it.increment(ec))
    RemoveEntry(log, it->path());
  log.Write(TOOLLOG_PROGRESS, u"End.");
  return 1;
}

bool CompressExportedFiles(const WCHAR* pwszExportDir, const std::vector<std::string>& vtWritten) {
  CToolLog log(u"CompressExportedFiles");
  log.Write(TOOLLOG_PROGRESS, u"Start");
  if (pwszExportDir == nullptr || vtWritten.empty()) {
    log.Write(TOOLLOG_ERROR, u"Invalid parameter.");
    return false;
  }
  const std::string strFolder = NativeFolder(pwszExportDir);
  const std::string strArchive = strFolder + "Export.zip";
  // A name of this run: an archive left by a run that was killed is never
  // added to, and "Export.zip" changes only once the new one is whole. The
  // name is absolute, as the archiver runs inside the folder.
  const std::string strTemporary = TemporaryArchivePath(strFolder);
  log.Write(TOOLLOG_PROGRESS, u"szReportDir: %hs", strFolder.c_str());
  log.Write(TOOLLOG_PROGRESS, u"pcwszCompExportPath: %hs", strArchive.c_str());
  std::error_code ec;
  fs::remove(strTemporary, ec);
  if (!RunArchiver(log, strFolder, strTemporary, vtWritten)) {
    fs::remove(strTemporary, ec);
    return false;
  }
  // The archive holds the policies' passwords (enciphered): owner only.
  if (chmod(strTemporary.c_str(), S_IRUSR | S_IWUSR) != 0 ||
      rename(strTemporary.c_str(), strArchive.c_str()) != 0) {
    log.Write(TOOLLOG_ERROR, u"Export.zip could not be put in place (Error = %d).", errno);
    fs::remove(strTemporary, ec);
    return false;
  }
  RemovePacked(log, strFolder, vtWritten);
  log.Write(TOOLLOG_PROGRESS, u"End.");
  return true;
}
