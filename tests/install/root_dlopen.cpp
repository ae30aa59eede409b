// Opens libraries with the dynamic loader alone, in a process that links
// none of them: a library of a server's root folder must bring in what it
// needs from there.
//   orv_root_dlopen FILE...
// Prints the loader's error for each file that does not load; exit status 1
// when one did not.
#include <dlfcn.h>

#include <cstdio>

int main(int argc, char** argv) {
  int status = 0;
  for (int i = 1; i < argc; ++i) {
    if (dlopen(argv[i], RTLD_NOW | RTLD_LOCAL) == nullptr) {
      std::fprintf(stderr, "%s: %s\n", argv[i], dlerror());
      status = 1;
    }
  }
  return status;
}
