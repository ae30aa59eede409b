// The client library's allocation imports are redirected once, the first
// time a test asks: the slot of each in the library's own table of imported
// functions (its GOT) is pointed at a function here, which either fails or
// hands on to what the slot held before (the C library's function, or the
// sanitizer's in a sanitized build). Nothing else of the process changes.
#include "client_alloc_failure.h"

#include <link.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <mutex>

#include "alloc_countdown.h"

// The relocation tables read below are those of 64-bit objects.
static_assert(sizeof(void*) == 8, "the client library's imports are read as a 64-bit object's");

namespace {

thread_local mirelund_test::AllocationCountdown t_countdown;

bool FailThisOne() {
  if (!t_countdown.FailsNow()) return false;
  errno = ENOMEM;
  return true;
}

using MallocFn = void* (*)(size_t);
using CallocFn = void* (*)(size_t, size_t);
using ReallocFn = void* (*)(void*, size_t);
using StrdupFn = char* (*)(const char*);

MallocFn g_pfnMalloc = nullptr;
CallocFn g_pfnCalloc = nullptr;
ReallocFn g_pfnRealloc = nullptr;
StrdupFn g_pfnStrdup = nullptr;

void* FailingMalloc(size_t nSize) { return FailThisOne() ? nullptr : g_pfnMalloc(nSize); }
void* FailingCalloc(size_t nCount, size_t nSize) {
  return FailThisOne() ? nullptr : g_pfnCalloc(nCount, nSize);
}
void* FailingRealloc(void* pOld, size_t nSize) {
  return FailThisOne() ? nullptr : g_pfnRealloc(pOld, nSize);
}
char* FailingStrdup(const char* pszText) { return FailThisOne() ? nullptr : g_pfnStrdup(pszText); }

struct Import {
  const char* pszName;
  void* pvReplacement;
  void** ppvOriginal;
};

const Import kImports[] = {
    {"malloc", reinterpret_cast<void*>(&FailingMalloc), reinterpret_cast<void**>(&g_pfnMalloc)},
    {"calloc", reinterpret_cast<void*>(&FailingCalloc), reinterpret_cast<void**>(&g_pfnCalloc)},
    {"realloc", reinterpret_cast<void*>(&FailingRealloc), reinterpret_cast<void**>(&g_pfnRealloc)},
    {"strdup", reinterpret_cast<void*>(&FailingStrdup), reinterpret_cast<void**>(&g_pfnStrdup)},
};

bool IsClientLibrary(const char* pszPath) {
  return pszPath != nullptr &&
         (std::strstr(pszPath, "libmariadb.so") != nullptr ||
          std::strstr(pszPath, "libmysqlclient.so") != nullptr);
}

// The dynamic linker has already relocated the addresses of the dynamic
// section on this platform; an unrelocated one is an offset from the base.
uintptr_t Address(uintptr_t base, ElfW(Addr) value) {
  return value >= base ? value : base + value;
}

// The tables of a loaded object that name its imports.
struct DynamicTables {
  const ElfW(Sym)* pSymbols = nullptr;
  const char* pszStrings = nullptr;
  const ElfW(Rela)* pPltRelocations = nullptr;
  size_t nPltBytes = 0;
  const ElfW(Rela)* pRelocations = nullptr;
  size_t nBytes = 0;
};

DynamicTables ReadDynamic(uintptr_t base, const ElfW(Dyn)* pDynamic) {
  DynamicTables t;
  for (const ElfW(Dyn)* p = pDynamic; p->d_tag != DT_NULL; ++p) {
    const uintptr_t address = Address(base, p->d_un.d_ptr);
    if (p->d_tag == DT_SYMTAB) t.pSymbols = reinterpret_cast<const ElfW(Sym)*>(address);
    if (p->d_tag == DT_STRTAB) t.pszStrings = reinterpret_cast<const char*>(address);
    if (p->d_tag == DT_JMPREL) t.pPltRelocations = reinterpret_cast<const ElfW(Rela)*>(address);
    if (p->d_tag == DT_RELA) t.pRelocations = reinterpret_cast<const ElfW(Rela)*>(address);
    if (p->d_tag == DT_PLTRELSZ) t.nPltBytes = p->d_un.d_val;
    if (p->d_tag == DT_RELASZ) t.nBytes = p->d_un.d_val;
  }
  return t;
}

// Points one slot at its replacement, keeping what it held. The slot's page
// may be read-only after relocation, so it is made writable first.
void Redirect(uintptr_t slotAddress, const Import& import) {
  const uintptr_t pageSize = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  void* pvPage = reinterpret_cast<void*>(slotAddress & ~(pageSize - 1));
  if (mprotect(pvPage, pageSize, PROT_READ | PROT_WRITE) != 0) return;
  void** ppvSlot = reinterpret_cast<void**>(slotAddress);
  if (*ppvSlot == import.pvReplacement) return;
  *import.ppvOriginal = *ppvSlot;
  *ppvSlot = import.pvReplacement;
}

int RedirectRelocations(uintptr_t base, const DynamicTables& tables, const ElfW(Rela)* pFirst,
                        size_t nBytes) {
  int nRedirected = 0;
  if (pFirst == nullptr || tables.pSymbols == nullptr || tables.pszStrings == nullptr) return 0;
  for (size_t i = 0; i < nBytes / sizeof(ElfW(Rela)); ++i) {
    const ElfW(Rela)& relocation = pFirst[i];
    const size_t nSymbol = ELF64_R_SYM(relocation.r_info);
    if (nSymbol == 0) continue;
    const char* pszName = tables.pszStrings + tables.pSymbols[nSymbol].st_name;
    for (const Import& import : kImports) {
      if (std::strcmp(pszName, import.pszName) != 0) continue;
      Redirect(base + relocation.r_offset, import);
      ++nRedirected;
    }
  }
  return nRedirected;
}

int RedirectClientImports(struct dl_phdr_info* pInfo, size_t, void* pvCount) {
  if (!IsClientLibrary(pInfo->dlpi_name)) return 0;
  for (int i = 0; i < pInfo->dlpi_phnum; ++i) {
    if (pInfo->dlpi_phdr[i].p_type != PT_DYNAMIC) continue;
    const uintptr_t base = pInfo->dlpi_addr;
    const DynamicTables tables = ReadDynamic(
        base, reinterpret_cast<const ElfW(Dyn)*>(base + pInfo->dlpi_phdr[i].p_vaddr));
    *static_cast<int*>(pvCount) +=
        RedirectRelocations(base, tables, tables.pPltRelocations, tables.nPltBytes) +
        RedirectRelocations(base, tables, tables.pRelocations, tables.nBytes);
  }
  return 1;
}

bool Installed() {
  static std::once_flag once;
  static bool bInstalled = false;
  std::call_once(once, [] {
    int nRedirected = 0;
    dl_iterate_phdr(&RedirectClientImports, &nRedirected);
    bInstalled = nRedirected > 0 && g_pfnMalloc != nullptr;
  });
  return bInstalled;
}

}  // namespace

namespace mirelund_test {

bool ClientAllocationsCanFail() { return Installed(); }

void FailClientAllocation(long nIndex) {
  Installed();
  t_countdown.Arm(nIndex);
}

bool DisarmClientAllocationFailure() { return t_countdown.Disarm(); }

}  // namespace mirelund_test
