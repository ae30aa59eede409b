// Modules: shared libraries, string-table data files and the built-in
// stand-ins for system libraries (modules.h), and the module paths of
// files.h.
#include "platform/modules.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "orv_ordinals.h"
#include "platform/files.h"
#include "platform/misc.h"
#include "platform/registry.h"
#include "platform/security.h"
#include "platform/text.h"

// A module handed out by LoadLibrary*. Handles from GetModuleHandle* are
// instead the base address of a loaded image (as on Windows).
struct OrvModule_ {
  // kind picks the field in use: dl for shared libraries, strings for data files and builtin for
  // built-ins. path is the name the module was opened by.
  enum class Kind { kShared, kData, kBuiltin } kind;
  void* dl = nullptr;
  std::string path;
  // A data file's string table, keyed by resource id. A repeated id fails the load, so each id
  // appears once.
  std::map<UINT, std::u16string> strings;
  const struct BuiltinModule* builtin = nullptr;
};

struct BuiltinFunction {
  const char* name;
  FARPROC address;
};

struct BuiltinModule {
  const char* name;
  const BuiltinFunction* functions;
  size_t count;
};

namespace {

// Pairs each export's name as text with its address, which is what GetProcAddress compares
// against.
#define ORV_FN(f) {#f, reinterpret_cast<FARPROC>(&f)}
const BuiltinFunction kAdvapi32[] = {
    ORV_FN(AllocateAndInitializeSid), ORV_FN(FreeSid),       ORV_FN(IsValidSid),
    ORV_FN(GetLengthSid),             ORV_FN(EqualSid),      ORV_FN(SetEntriesInAclW),
    ORV_FN(GetAce),                   ORV_FN(InitializeSecurityDescriptor),
    ORV_FN(SetSecurityDescriptorDacl), ORV_FN(GetSecurityDescriptorDacl),
};
const BuiltinFunction kRegistry[] = {ORV_FN(GetRegValueW)};
#undef ORV_FN

const BuiltinModule kBuiltins[] = {
    {"advapi32.dll", kAdvapi32, sizeof kAdvapi32 / sizeof kAdvapi32[0]},
    {"registry.dll", kRegistry, sizeof kRegistry / sizeof kRegistry[0]},
};

// Guards g_modules.
std::mutex g_lock;
// Only handles in this set count as LoadLibrary results. FreeLibrary takes a handle out before
// deleting it, so Live no longer finds a freed handle.
std::unordered_set<OrvModule_*> g_modules;  // live LoadLibrary results
// Built-in modules need no memory of their own: one object each.
OrvModule_ g_builtinObjects[sizeof kBuiltins / sizeof kBuiltins[0]];

// Returns the handle itself when it is a live LoadLibrary result, else null. Built-in objects are
// never registered, so they are never live.
OrvModule_* Live(HMODULE h) {
  std::lock_guard<std::mutex> lock(g_lock);
  return g_modules.count(h) ? h : nullptr;
}

// Matches by address against the fixed array of built-in objects.
OrvModule_* Builtin(HMODULE h) {
  for (auto& m : g_builtinObjects) {
    if (&m == h) return &m;
  }
  return nullptr;
}

HMODULE Register(OrvModule_* m) {
  std::lock_guard<std::mutex> lock(g_lock);
  g_modules.insert(m);
  return m;
}

std::string BaseName(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Folder(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

bool EqualNoCase(const std::string& a, const char* b) { return _stricmp(a.c_str(), b) == 0; }

// "libx.so" for a versioned shared object name ("libx.so.1", "libx.so.1.0.0"),
// else the name itself.
std::string UnversionedName(const std::string& base) {
  // For example, "libz.so.1.2" has ".so." at index 4 and becomes "libz.so".
  const size_t so = base.find(".so.");
  if (base.compare(0, 3, "lib") != 0 || so == std::string::npos) return base;
  // Only digits and single dots may follow ".so.". "libx.so.1..2" and "libx.so.beta" are returned
  // unchanged.
  for (size_t i = so + 4; i < base.size(); ++i) {
    if (!(std::isdigit(static_cast<unsigned char>(base[i])) || (base[i] == '.' && base[i - 1] != '.')))
      return base;
  }
  // A trailing dot, as in "libx.so.1.", also leaves the name unchanged.
  return base.back() == '.' ? base : base.substr(0, so + 3);
}

// A versioned library is known by its unversioned name, the one "x.dll"
// maps to, where that name beside it is the same file.
std::string UnversionedPath(const std::string& real) {
  const std::string folder = Folder(real), plain = UnversionedName(BaseName(real));
  if (plain == BaseName(real)) return real;
  // The shorter path is used only when realpath of it lands on the same file. For example,
  // /lib/libz.so.1.2 gives /lib/libz.so when that name links to it.
  const std::string candidate = folder + "/" + plain;
  std::unique_ptr<char, decltype(&std::free)> target(realpath(candidate.c_str(), nullptr), &std::free);
  return target && real == target.get() ? candidate : real;
}

// The resolved path of a loaded image's name, or the name as given when it
// can't be resolved. A module's path is fixed when it is loaded, and callers
// ask for it on every call of some exports (the settings files beside a
// module), so each name is resolved once: realpath costs a system call per
// folder of the path. The table is never destroyed, as threads may still
// ask while the process exits.
std::string RealPathOf(const char* pszPath) {
  static std::mutex mutex;
  static auto* const resolved = new std::map<std::string, std::string>;
  std::lock_guard<std::mutex> lock(mutex);
  auto it = resolved->find(pszPath);
  if (it != resolved->end()) return it->second;
  std::unique_ptr<char, decltype(&std::free)> real(realpath(pszPath, nullptr), &std::free);
  // A name that can't be resolved is returned as given and not stored, so it is tried again on the
  // next call.
  if (!real) return pszPath;
  return resolved->emplace(pszPath, UnversionedPath(real.get())).first->second;
}

// The program's path, read once: the image of a running process does not
// move. Kept for the whole process, as the table above.
std::string ProgramPath() {
  static const std::string* const path = [] {
    char buf[4096];
    // readlink doesn't terminate the text, so the string is built from the length it returns. A
    // failure leaves the path empty.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    return new std::string(n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string());
  }();
  return *path;
}

std::string ThisLibraryPath() {
  Dl_info info;
  // dladdr on one of this file's own functions finds the image this code was loaded from.
  if (!dladdr(reinterpret_cast<void*>(&ProgramPath), &info) || !info.dli_fname) return {};
  return RealPathOf(info.dli_fname);
}

// "x.dll" -> "libx.so".
std::string SharedObjectName(const std::string& name) {
  const size_t n = name.size();
  // Only a name ending in ".dll" in any case, with at least one character before it, maps: "x.DLL"
  // gives "libx.so", and any other name gives an empty string.
  if (n > 4 && _stricmp(name.c_str() + n - 4, ".dll") == 0) return "lib" + name.substr(0, n - 4) + ".so";
  return {};
}

// The places a name is tried, in order (modules.h).
std::vector<std::string> Candidates(const std::string& path) {
  std::vector<std::string> out;
  const std::string folder = Folder(path), base = BaseName(path), so = SharedObjectName(base);
  std::vector<std::string> dirs;
  // A name with a folder, or an empty name, is tried only in that folder. A bare name is tried
  // beside the program, then beside this library, and then by the loader's search. For example,
  // "x.dll" gives six candidates: x.dll and libx.so in each place.
  if (!folder.empty() || path.empty()) {
    dirs.push_back(folder);
  } else {
    dirs.push_back(Folder(ProgramPath()));
    dirs.push_back(Folder(ThisLibraryPath()));
  }
  for (const auto& d : dirs) {
    out.push_back(d.empty() ? base : d + "/" + base);
    if (!so.empty()) out.push_back(d.empty() ? so : d + "/" + so);
  }
  if (folder.empty()) {  // finally the dynamic loader's own search
    out.push_back(base);
    if (!so.empty()) out.push_back(so);
  }
  return out;
}

HMODULE LoadShared(const std::string& path) {
  for (const std::string& candidate : Candidates(path)) {
    // A candidate with a folder is first checked for existence, so a missing file moves on. A bare
    // name can only be found by dlopen's own search.
    const bool bare = candidate.find('/') == std::string::npos;
    if (!bare && access(candidate.c_str(), F_OK) != 0) continue;
    // Every symbol is bound at load time, and the library's symbols are not offered to later
    // loads.
    void* dl = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!dl) {
      // A bare name that fails moves on. An existing file that dlopen refuses ends the search with
      // ERROR_BAD_EXE_FORMAT.
      if (bare) continue;
      SetLastError(ERROR_BAD_EXE_FORMAT);
      return nullptr;
    }
    // The handle is the object itself, which stays listed in g_modules until FreeLibrary.
    auto* m = new OrvModule_{OrvModule_::Kind::kShared, dl, candidate, {}, nullptr};
    return Register(m);
  }
  SetLastError(ERROR_MOD_NOT_FOUND);
  return nullptr;
}

// One line of a string-table file: "<id> <text>" with \n, \t, \\ escapes.
bool ParseStringLine(const std::string& line, UINT& id, std::u16string& text) {
  size_t i = 0;
  unsigned long value = 0;
  // Digits are read only while the value is at most 65535, so a long run of digits stops before it
  // can overflow. The id must be followed by one space or tab; for example, "7 a\nb" gives id 7
  // and "a", a newline, "b".
  while (i < line.size() && line[i] >= '0' && line[i] <= '9' && value <= 65535)
    value = value * 10 + static_cast<unsigned long>(line[i++] - '0');
  if (i == 0 || value > 65535 || i >= line.size() || (line[i] != ' ' && line[i] != '\t')) return false;
  std::string raw;
  for (++i; i < line.size(); ++i) {
    if (line[i] != '\\') {
      raw += line[i];
      continue;
    }
    // A backslash at the end of the line, or one followed by anything but n, t or a backslash,
    // rejects the line.
    if (++i >= line.size()) return false;
    switch (line[i]) {
      case 'n': raw += '\n'; break;
      case 't': raw += '\t'; break;
      case '\\': raw += '\\'; break;
      default: return false;
    }
  }
  id = static_cast<UINT>(value);
  // The line is accepted only when TryToU16 converts the text.
  return plat::TryToU16(raw, text);
}

HMODULE LoadDataFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    // When the stream fails with errno unset, ENOENT is reported.
    SetLastError(plat::Win32ErrorFromErrno(errno ? errno : ENOENT));
    return nullptr;
  }
  auto* m = new OrvModule_{OrvModule_::Kind::kData, nullptr, path, {}, nullptr};
  std::string line;
  bool header = true;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (header) {
      header = false;
      // The first line is only skipped when it is exactly the header text. Any other first line
      // fails the whole load.
      if (line == "ORV-STRINGTABLE 1") continue;
    } else if (line.empty() || line[0] == '#') {
      continue;
    } else {
      UINT id;
      std::u16string text;
      // A malformed line or a repeated id fails the whole file, and none of the strings read so
      // far is kept.
      if (ParseStringLine(line, id, text) && m->strings.emplace(id, text).second) continue;
    }
    delete m;
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  // A file with no lines never clears header, so it is refused too.
  if (header) {  // empty file
    delete m;
    SetLastError(ERROR_BAD_EXE_FORMAT);
    return nullptr;
  }
  return Register(m);
}

HMODULE FindBuiltin(const std::string& path) {
  const std::string base = BaseName(path);
  for (size_t i = 0; i < sizeof kBuiltins / sizeof kBuiltins[0]; ++i) {
    // Matches "advapi32.dll" in any case, or "advapi32" with no dot, once any folder is stripped.
    if (EqualNoCase(base, kBuiltins[i].name) ||
        (base.find('.') == std::string::npos && EqualNoCase(base + ".dll", kBuiltins[i].name))) {
      // The shared object is filled in on each lookup, always with the same values for the same
      // index, and is never freed.
      g_builtinObjects[i].kind = OrvModule_::Kind::kBuiltin;
      g_builtinObjects[i].builtin = &kBuiltins[i];
      return &g_builtinObjects[i];
    }
  }
  return nullptr;
}

// The image base of a loaded object: where its first segment starts.
void* ImageBase(const dl_phdr_info* info) {
  Dl_info dl;
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    if (info->dlpi_phdr[i].p_type == PT_LOAD) {
      const void* at = reinterpret_cast<void*>(info->dlpi_addr + info->dlpi_phdr[i].p_vaddr);
      // The first PT_LOAD segment gives an address inside the image, and dladdr returns the
      // image's base from it.
      return dladdr(at, &dl) ? dl.dli_fbase : nullptr;
    }
  }
  return nullptr;
}

// The first object the loader lists is the program.
void* ProgramBase() {
  void* base = nullptr;
  dl_iterate_phdr(
      [](dl_phdr_info* info, size_t, void* data) {
        *static_cast<void**>(data) = ImageBase(info);
        // Returning 1 stops the walk after the first object.
        return 1;
      },
      &base);
  return base;
}

// The dlopen handle of a module (a LoadLibrary result or an image base);
// *owned tells whether the caller must dlclose it.
void* DlHandle(HMODULE h, bool* owned) {
  *owned = false;
  // A live data-file handle gives null. A live shared library's own dlopen handle is returned
  // without a new reference.
  if (OrvModule_* m = Live(h)) return m->kind == OrvModule_::Kind::kShared ? m->dl : nullptr;
  Dl_info info;
  // Any other handle must be the exact base of a loaded image; an address inside one is refused.
  if (!h || !dladdr(reinterpret_cast<void*>(h), &info) || info.dli_fbase != static_cast<void*>(h))
    return nullptr;
  const bool program = info.dli_fbase == ProgramBase();
  // RTLD_NOLOAD only finds an object that is already loaded and takes a reference to it, which the
  // caller must drop. A null name asks for the program itself.
  void* dl = dlopen(program ? nullptr : info.dli_fname, RTLD_NOW | RTLD_NOLOAD);
  *owned = dl != nullptr;
  return dl;
}

FARPROC ByOrdinal(void* dl, unsigned ordinal) {
  // Ordinals resolve only through a table function the library exports under
  // ORV_ORDINAL_TABLE_SYMBOL. Entries with a null address are skipped.
  auto table = reinterpret_cast<OrvOrdinalTableFn>(dlsym(dl, ORV_ORDINAL_TABLE_SYMBOL));
  if (!table) return nullptr;
  unsigned count = 0;
  const OrvOrdinalEntry* entries = table(&count);
  for (unsigned i = 0; i < count; ++i) {
    if (entries[i].ordinal == ordinal && entries[i].address)
      return reinterpret_cast<FARPROC>(entries[i].address);
  }
  return nullptr;
}

// The path GetModuleFileName reports for a module handle.
std::string RealModulePath(HMODULE h) {
  // A null handle means the program.
  if (!h) return ProgramPath();
  if (OrvModule_* m = Live(h)) {
    if (m->kind == OrvModule_::Kind::kShared) {
      link_map* map = nullptr;
      // For a shared library, the loader's own name for it is used before the candidate it was
      // opened by, since a bare candidate was found through the loader's search.
      if (dlinfo(m->dl, RTLD_DI_LINKMAP, &map) == 0 && map && map->l_name && *map->l_name) {
        return RealPathOf(map->l_name);
      }
    }
    return m->path;
  }
  Dl_info info;
  if (!dladdr(reinterpret_cast<void*>(h), &info) || info.dli_fbase != static_cast<void*>(h))
    return {};
  // The program's image reports ProgramPath rather than the loader's name for it.
  if (info.dli_fbase == ProgramBase() || !info.dli_fname) return ProgramPath();
  return RealPathOf(info.dli_fname);
}

template <typename Char>
DWORD CopyOut(const std::basic_string<Char>& s, Char* buffer, DWORD size) {
  if (!buffer || size == 0) {
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  // Text that doesn't fit is cut to size-1 characters plus a terminator, and size is returned with
  // ERROR_INSUFFICIENT_BUFFER. For example, "abcdef" into 4 gives "abc" and returns 4. On success
  // the length without the terminator is returned.
  if (s.size() + 1 > size) {
    std::memcpy(buffer, s.data(), (size - 1) * sizeof(Char));
    buffer[size - 1] = 0;
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return size;
  }
  std::memcpy(buffer, s.c_str(), (s.size() + 1) * sizeof(Char));
  SetLastError(ERROR_SUCCESS);
  return static_cast<DWORD>(s.size());
}

std::string ReportedModulePath(HMODULE h) {
  std::string path = RealModulePath(h);
  const char* dir = std::getenv("ORV_MODULE_DIR");
  // When ORV_MODULE_DIR is set and not empty, the reported path keeps the module's file name but
  // puts it in that folder, after NativePath.
  if (!path.empty() && dir && *dir) path = plat::NativePath(std::string_view(dir)) + "/" + BaseName(path);
  return path;
}

struct FindByName {
  std::string wanted, so;
  HMODULE found = nullptr;
};

int MatchLoaded(dl_phdr_info* info, size_t, void* data) {
  auto* f = static_cast<FindByName*>(data);
  if (!info->dlpi_name || !*info->dlpi_name) return 0;
  const std::string base = UnversionedName(BaseName(info->dlpi_name));
  // Loaded names are compared without case or version against both the name asked for and its
  // libx.so form, so "z.dll" finds a loaded libz.so.1.
  if (!EqualNoCase(base, f->wanted.c_str()) && !(!f->so.empty() && EqualNoCase(base, f->so.c_str())))
    return 0;
  f->found = static_cast<HMODULE>(ImageBase(info));
  return 1;
}

}  // namespace

extern "C" {

HMODULE LoadLibraryExW(LPCWSTR name, HANDLE hFile, DWORD flags) {
  // An empty name fails, and any file handle is refused.
  if (!name || !*name || hFile) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  const std::string path = plat::NativePath(name);
  // Built-in names are checked before any file, so a file with a built-in's name is never loaded.
  if (HMODULE builtin = FindBuiltin(path)) return builtin;
  const DWORD dataFlags =
      LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE | LOAD_LIBRARY_AS_DATAFILE_EXCLUSIVE;
  // Any one of the data-file flags loads a string-table file instead of a library.
  return (flags & dataFlags) ? LoadDataFile(path) : LoadShared(path);
}

HMODULE LoadLibraryW(LPCWSTR name) { return LoadLibraryExW(name, nullptr, 0); }

BOOL FreeLibrary(HMODULE module) {
  // Built-in handles are never freed, and freeing one always succeeds.
  if (Builtin(module)) return TRUE;
  {
    std::lock_guard<std::mutex> lock(g_lock);
    // Removing the handle under the lock makes a second FreeLibrary of the same handle fail
    // instead of deleting it twice.
    if (!g_modules.erase(module)) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
  }
  // Data files hold no dl handle, so only shared libraries are closed.
  if (module->dl) dlclose(module->dl);
  delete module;
  return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
  if (!module || !procName) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  FARPROC found = nullptr;
  if (OrvModule_* b = Builtin(module)) {
    // Built-ins have no ordinals, so an integer name finds nothing.
    for (size_t i = 0; !IS_INTRESOURCE(procName) && i < b->builtin->count; ++i) {
      if (std::strcmp(b->builtin->functions[i].name, procName) == 0) found = b->builtin->functions[i].address;
    }
  } else {
    bool owned = false;
    void* dl = DlHandle(module, &owned);
    if (dl) {
      // An integer-resource procName is an ordinal, not a pointer to a name.
      found = IS_INTRESOURCE(procName)
                  ? ByOrdinal(dl, static_cast<unsigned>(reinterpret_cast<ULONG_PTR>(procName)))
                  : reinterpret_cast<FARPROC>(dlsym(dl, procName));
      if (owned) dlclose(dl);
    }
  }
  if (!found) SetLastError(ERROR_PROC_NOT_FOUND);
  return found;
}

int LoadStringW(HINSTANCE module, UINT id, LPWSTR buffer, int capacity) {
  OrvModule_* m = Live(module);
  if (!buffer || capacity < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  if (!m || m->kind != OrvModule_::Kind::kData) {
    SetLastError(ERROR_RESOURCE_DATA_NOT_FOUND);
    return 0;
  }
  auto it = m->strings.find(id);
  if (it == m->strings.end()) {
    SetLastError(ERROR_RESOURCE_NAME_NOT_FOUND);
    return 0;
  }
  const std::u16string& text = it->second;
  // A capacity of zero stores a pointer to the module's own read-only text in buffer and returns
  // its length. That pointer lasts only while the module stays loaded.
  if (capacity == 0) {  // hand out the text itself
    *reinterpret_cast<const char16_t**>(buffer) = text.c_str();
    return static_cast<int>(text.size());
  }
  // Longer text is cut: for example, 10 characters into capacity 4 copy 3 plus a terminator and
  // return 3.
  const size_t n = text.size() < static_cast<size_t>(capacity) ? text.size() : capacity - 1;
  std::memcpy(buffer, text.data(), n * sizeof(char16_t));
  buffer[n] = 0;
  return static_cast<int>(n);
}

BOOL GetModuleHandleExW(DWORD flags, LPCWSTR lpModuleName, HMODULE* phModule) {
  if (!phModule) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  *phModule = nullptr;
  // With the address flag, the name is any address inside an image and the handle is that image's
  // base. No reference is taken on the image.
  if (flags & GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS) {
    Dl_info info;
    if (!lpModuleName || !dladdr(lpModuleName, &info) || !info.dli_fbase) {
      SetLastError(ERROR_MOD_NOT_FOUND);
      return FALSE;
    }
    *phModule = static_cast<HMODULE>(info.dli_fbase);
    return TRUE;
  }
  *phModule = GetModuleHandleW(lpModuleName);
  return *phModule ? TRUE : FALSE;
}

HMODULE GetModuleHandleW(LPCWSTR lpModuleName) {
  if (!lpModuleName) {
    // A null name gives the program's base address.
    HMODULE program = static_cast<HMODULE>(ProgramBase());
    if (!program) SetLastError(ERROR_MOD_NOT_FOUND);
    return program;
  }
  const std::string path = plat::NativePath(lpModuleName);
  if (HMODULE builtin = FindBuiltin(path)) return builtin;
  // Loaded images are matched by base name, so any folder in the name asked for is ignored.
  FindByName f{BaseName(path), SharedObjectName(BaseName(path))};
  dl_iterate_phdr(MatchLoaded, &f);
  if (!f.found) SetLastError(ERROR_MOD_NOT_FOUND);
  return f.found;
}

DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size) {
  // A built-in reports its bare name, such as "advapi32.dll", with no folder.
  if (Builtin(module)) return CopyOut(plat::ToU16(Builtin(module)->builtin->name), buffer, size);
  const std::string path = ReportedModulePath(module);
  if (path.empty()) {
    SetLastError(ERROR_MOD_NOT_FOUND);
    return 0;
  }
  return CopyOut(plat::ToU16(path), buffer, size);
}

}  // extern "C"
