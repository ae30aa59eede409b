#include "lodestow_policy/archive.h"

#include <fcntl.h>
#include <spawn.h>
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
#include "lodestow_policy/toollog.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

// posix_spawn's file actions for one child, released at the end of scope.
class SpawnActions {
 public:
  SpawnActions() { m_bOk = posix_spawn_file_actions_init(&m_actions) == 0; }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  ~SpawnActions() {
    if (m_bOk) posix_spawn_file_actions_destroy(&m_actions);
  }
  // The child starts in that folder (none: the caller's).
  bool StartIn(const char* pszFolder) {
    return pszFolder == nullptr ||
           (m_bOk && posix_spawn_file_actions_addchdir_np(&m_actions, pszFolder) == 0);
  }
  // Standard input, output and error of the child on /dev/null.
  bool Quiet() {
    return m_bOk &&
           posix_spawn_file_actions_addopen(&m_actions, 0, "/dev/null", O_RDONLY, 0) == 0 &&
           posix_spawn_file_actions_addopen(&m_actions, 1, "/dev/null", O_WRONLY, 0) == 0 &&
           posix_spawn_file_actions_adddup2(&m_actions, 1, 2) == 0;
  }
  const posix_spawn_file_actions_t* get() const { return &m_actions; }

 private:
  posix_spawn_file_actions_t m_actions;
  bool m_bOk = false;
};

std::string ArchiverPath() {
  const char* pszSetting = std::getenv(ORV_LODESTOW_7ZIP_ENV);
  return pszSetting != nullptr && *pszSetting != 0 ? pszSetting : ORV_LODESTOW_7ZIP_DEFAULT;
}

// The folder's native form ending in '/'; empty when it cannot be had.
std::string NativeFolder(const WCHAR* pwszFolder) {
  std::string strFolder = plat::NativePath(std::u16string_view(pwszFolder));
  if (!strFolder.empty() && strFolder.back() != '/') strFolder += '/';
  return strFolder;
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
  SpawnActions actions;
  if (!actions.StartIn(pszFolder) || !actions.Quiet()) return false;
  pid_t pid = 0;
  if (posix_spawn(&pid, vtArgv[0], actions.get(), nullptr, vtArgv.data(), environ) != 0)
    return false;
  int nStatus = 0;
  while (waitpid(pid, &nStatus, 0) < 0) {
    if (errno != EINTR) return false;
  }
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
  // added to, and "Export.zip" changes only once the new one is whole.
  const std::string strTemporary = strFolder + ".Export." + std::to_string(getpid()) + ".zip";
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
