// Loads a library of a server's root folder as the server's processes and
// the export tool do (LoadLibraryExW with the altered search path) and
// prints, one a line, the file GetModuleFileNameW names for it and then for
// each module named after it: the libraries look for their files ("ver.cnf",
// "orvlogcfg.ini", "orvcipher.ini") in that file's folder.
//   root_loadlibrary FILE [MODULE.dll...]
// Exit status 1 when the file does not load or a module is not loaded.
#include <platform/files.h>
#include <platform/misc.h>
#include <platform/modules.h>
#include <platform/text.h>

#include <cstdio>
#include <string>

namespace {

std::string FileNameOf(HMODULE module) {
  WCHAR path[4096] = {};
  const DWORD length = GetModuleFileNameW(module, path, 4096);
  return length > 0 && length < 4096 ? plat::ToUtf8(path) : std::string();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: root_loadlibrary FILE [MODULE.dll...]\n");
    return 2;
  }
  HMODULE library = LoadLibraryExW(plat::ToU16(argv[1]).c_str(), nullptr,
                                   LOAD_WITH_ALTERED_SEARCH_PATH);
  if (library == nullptr) {
    std::fprintf(stderr, "%s: LoadLibraryExW failed with error %u\n", argv[1],
                 static_cast<unsigned>(GetLastError()));
    return 1;
  }
  std::printf("%s\n", FileNameOf(library).c_str());
  int status = 0;
  for (int i = 2; i < argc; ++i) {
    HMODULE module = GetModuleHandleW(plat::ToU16(argv[i]).c_str());
    if (module == nullptr) {
      std::fprintf(stderr, "%s is not loaded\n", argv[i]);
      status = 1;
    }
    std::printf("%s\n", module != nullptr ? FileNameOf(module).c_str() : "");
  }
  FreeLibrary(library);
  return status;
}
