// Include and exclude lists of module names, as "orvlogcfg.ini" gives them:
// items separated by '*', each a case-insensitive prefix of the module
// names it matches. An empty item matches every module.
#ifndef SANDREL_MODULE_LIST_H
#define SANDREL_MODULE_LIST_H

#include <platform/win32.h>

#include <atomic>
#include <string_view>

namespace sandrel {

// One parsed list, plain data.
struct ModuleList {
  static constexpr size_t kMaxItems = 30;
  static constexpr size_t kItemSize = 30;  // 29 characters and a terminator
  static constexpr size_t kMaxTextBytes = 999;

  char szItems[kMaxItems][kItemSize] = {};
  WORD wCount = 0;
  bool bLoaded = false;
};

// Splits UTF-8 list text at every '*'. Empty text gives an empty, unloaded
// list. bCut says the text was cut from a longer value; its last item is
// then incomplete and is dropped. Text past 999 bytes is cut the same way,
// items longer than 29 characters are skipped (a shortened prefix would
// match modules nobody named), and items past the 30th are ignored.
ModuleList ParseModuleList(std::string_view text, bool bCut);

// Classification of a module name against both lists.
enum ModuleFilter : int { kFilterNone = 0, kFilterInclude = 1, kFilterExclude = 2 };

// The include and exclude lists of the process. A re-read replaces them
// while other threads classify: readers never lock and never see a
// half-replaced list (a sequence counter makes them retry across a
// replacement).
class SharedModuleLists {
 public:
  // One writer at a time (the caller serialises replacements).
  void Replace(const ModuleList& include, const ModuleList& exclude);
  ModuleFilter Classify(const char* pszModule) const;

 private:
  struct List {
    std::atomic<char> items[ModuleList::kMaxItems][ModuleList::kItemSize];
    std::atomic<WORD> count;
    std::atomic<bool> loaded;
  };

  static void Store(List& to, const ModuleList& from);
  static bool Matches(const List& list, const char* pszModule);
  ModuleFilter ClassifyOnce(const char* pszModule) const;

  std::atomic<unsigned> m_seq{0};
  List m_include{};
  List m_exclude{};
};

}  // namespace sandrel

#endif
