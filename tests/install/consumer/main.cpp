// Calls one export of each installed library through its installed header.
#include <cstdio>

#include <internal/internal.h>
#include <pellicor/pellicor.h>
#include <sandrel/sandrel.h>
#include <tobrane/tobrane.h>

int main() {
  const bool logged = WriteToLogExA(1, "consumer.dll", "main", "main.cpp", __LINE__, "%s", "ok");
  char version[64] = {};
  int versionError = 0;
  const bool versioned = GetVersionStringA(version, sizeof version, &versionError);
  WCHAR root[260] = {};
  const bool rooted = GetAdmnConRootDir(root, 260);
  // A missing file: the library answers with its error code 3.
  int value = 0;
  DWORD error = 0;
  const bool read = DBGetMasterOrSlaveValue(&value, &error, u"/nonexistent/orv/rizuvu.db");
  std::printf("sandrel %d, tobrane %d (%d), pellicor %d, mirelund %d (%u)\n", logged, versioned,
              versionError, rooted, read, static_cast<unsigned>(error));
  return !read && error == 3 ? 0 : 1;
}
