/*
 * Replaces write, pwrite, pwrite64, writev, copy_file_range and unlink with versions that count,
 * while armed, each write to a regular file and each removal under the watched folders, then hand
 * the call to the next definition dlsym(RTLD_NEXT) finds. Arm fills the file-level globals
 * (folders, target count, exit code, hook) and sets the armed flag last. Count raises the counter
 * on each counted call and, at the target, either calls _exit or calls the hook once.
 * DisarmWriteCounter clears the flag and returns the count reached.
 */
#include "write_counter.h"

#include <dlfcn.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/uio.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

// Cleared first and set last by Arm, so calls made while the other globals change are not counted.
std::atomic<bool> g_bArmed{false};
std::atomic<long> g_nWrites{0};
// The count at which Count acts; the counter is raised before the compare, so the first counted
// call is 1 and a target of 0 is never met.
long g_nKillAt = 0;
int g_nExitCode = 0;
// Empty: the target call ends the process with g_nExitCode; set: it is called instead, and only
// once.
std::function<void()> g_hook;
std::vector<std::string> g_vtFolders;

// Compares against the folder with a slash added, so with folder /a/b the text tried is "/a/b/"
// and /a/bc/x does not match at the fifth character.
bool PathInFolders(const std::string& strPath) {
  for (const std::string& strFolder : g_vtFolders)
    if (strPath.compare(0, strFolder.size() + 1, strFolder + "/") == 0) return true;
  return false;
}

// The path comes from the /proc/self/fd link; readlink writes no terminator, so the returned
// length builds the string, and a failed read (-1) counts as outside.
bool InFolders(int fd) {
  char szName[4096];
  const std::string strLink = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(strLink.c_str(), szName, sizeof(szName));
  return n > 0 && PathInFolders(std::string(szName, static_cast<size_t>(n)));
}

// Only absolute paths are matched: a relative name given to unlink never moves the counter.
bool PathInFolders(const char* pszPath) {
  return pszPath != nullptr && pszPath[0] == '/' && PathInFolders(std::string(pszPath));
}

void Count() {
  if (++g_nWrites != g_nKillAt) return;
  // With no hook the process ends at once, before the write it was counting happens.
  if (!g_hook) _exit(g_nExitCode);
  // Taken first: whatever the hook writes is not its own moment again.
  const std::function<void()> hook = std::exchange(g_hook, nullptr);
  hook();
}

// Counts a write about to go to the descriptor, and ends the process at
// the chosen one.
void BeforeWrite(int fd) {
  // Checked first, so an unarmed process does no fstat or readlink per write.
  if (!g_bArmed.load()) return;
  struct stat st;
  // Pipes, sockets and terminals written by the test program are not regular files and leave the
  // counter alone.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !InFolders(fd)) return;
  Count();
}

// The same for a file about to be removed (SQLite commits a transaction by
// removing its journal).
void BeforeUnlink(const char* pszPath) {
  if (!g_bArmed.load() || !PathInFolders(pszPath)) return;
  Count();
}

template <typename Fn>
Fn Real(const char* pszName) {
  return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, pszName));
}

}  // namespace

#define WRITE_COUNTER_EXPORT __attribute__((visibility("default")))

extern "C" {

WRITE_COUNTER_EXPORT ssize_t write(int fd, const void* pData, size_t nBytes) {
  // Looked up once, on the first call, through the function-local static.
  static const auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
  BeforeWrite(fd);
  return real(fd, pData, nBytes);
}

WRITE_COUNTER_EXPORT ssize_t pwrite(int fd, const void* pData, size_t nBytes, off_t nAt) {
  static const auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
  BeforeWrite(fd);
  return real(fd, pData, nBytes, nAt);
}

WRITE_COUNTER_EXPORT ssize_t pwrite64(int fd, const void* pData, size_t nBytes, off64_t nAt) {
  static const auto real = Real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
  BeforeWrite(fd);
  return real(fd, pData, nBytes, nAt);
}

WRITE_COUNTER_EXPORT ssize_t writev(int fd, const struct iovec* pVec, int nCount) {
  static const auto real = Real<ssize_t (*)(int, const struct iovec*, int)>("writev");
  BeforeWrite(fd);
  return real(fd, pVec, nCount);
}

WRITE_COUNTER_EXPORT int unlink(const char* pszPath) noexcept {
  static const auto real = Real<int (*)(const char*)>("unlink");
  BeforeUnlink(pszPath);
  return real(pszPath);
}

WRITE_COUNTER_EXPORT ssize_t copy_file_range(int fdIn, off64_t* pnIn, int fdOut, off64_t* pnOut,
                                             size_t nBytes, unsigned int nFlags) {
  static const auto real =
      Real<ssize_t (*)(int, off64_t*, int, off64_t*, size_t, unsigned int)>("copy_file_range");
  // Counted against the destination descriptor only, the one the copy writes to.
  BeforeWrite(fdOut);
  return real(fdIn, pnIn, fdOut, pnOut, nBytes, nFlags);
}

}  // extern "C"

namespace orvtest {

namespace {

// Each arming starts the count again from 0; the folders are copied into g_vtFolders.
void Arm(long nAt, int nExitCode, std::function<void()> hook,
         const std::vector<std::string>& vtFolders) {
  g_bArmed = false;
  g_hook = std::move(hook);
  g_vtFolders = vtFolders;
  g_nKillAt = nAt;
  g_nExitCode = nExitCode;
  g_nWrites = 0;
  g_bArmed = true;
}

}  // namespace

void ArmWriteCounter(long nKillAt, int nExitCode, const std::vector<std::string>& vtFolders) {
  Arm(nKillAt, nExitCode, nullptr, vtFolders);
}

void CallAtWrite(long nAt, std::function<void()> hook, const std::vector<std::string>& vtFolders) {
  Arm(nAt, 0, std::move(hook), vtFolders);
}

// The count includes calls after the target when a hook was used, since counting goes on until
// here.
long DisarmWriteCounter() {
  g_bArmed = false;
  return g_nWrites.load();
}

}  // namespace orvtest
