#include "module_list.h"

#include <cstring>

namespace sandrel {
namespace {

char FoldAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Drops the text after the last '*' (an item cut in the middle).
std::string_view DropLastItem(std::string_view text) {
  size_t star = text.rfind('*');
  return star == std::string_view::npos ? std::string_view() : text.substr(0, star + 1);
}

}  // namespace

ModuleList ParseModuleList(std::string_view text, bool bCut) {
  ModuleList list;
  if (text.empty()) return list;
  list.bLoaded = true;

  if (text.size() > ModuleList::kMaxTextBytes) {
    text = text.substr(0, ModuleList::kMaxTextBytes);
    bCut = true;
  }
  bool bLastComplete = !bCut;
  if (bCut) text = DropLastItem(text);
  if (text.empty()) return list;  // the only item was incomplete

  size_t start = 0;
  for (;;) {
    size_t star = text.find('*', start);
    bool bLast = star == std::string_view::npos;
    std::string_view item = text.substr(start, bLast ? std::string_view::npos : star - start);
    // After dropping a cut item the text ends in '*': that trailing empty
    // item is an artefact of the cut, not one the value named.
    if (bLast && !bLastComplete) break;
    if (list.wCount == ModuleList::kMaxItems) break;
    if (item.size() < ModuleList::kItemSize) {
      std::memcpy(list.szItems[list.wCount], item.data(), item.size());
      list.szItems[list.wCount][item.size()] = '\0';
      ++list.wCount;
    }
    if (bLast) break;
    start = star + 1;
  }
  return list;
}

void SharedModuleLists::Store(List& to, const ModuleList& from) {
  for (size_t i = 0; i < from.wCount; ++i)
    for (size_t j = 0; j < ModuleList::kItemSize; ++j)
      to.items[i][j].store(from.szItems[i][j], std::memory_order_relaxed);
  to.count.store(from.wCount, std::memory_order_relaxed);
  to.loaded.store(from.bLoaded, std::memory_order_relaxed);
}

void SharedModuleLists::Replace(const ModuleList& include, const ModuleList& exclude) {
  unsigned seq = m_seq.load(std::memory_order_relaxed);
  m_seq.store(seq + 1, std::memory_order_relaxed);  // odd: being replaced
  std::atomic_thread_fence(std::memory_order_release);
  Store(m_include, include);
  Store(m_exclude, exclude);
  m_seq.store(seq + 2, std::memory_order_release);
}

// The item is a prefix of the name, compared ignoring (ASCII) case over the
// item's own length.
bool SharedModuleLists::Matches(const List& list, const char* pszModule) {
  size_t count = list.count.load(std::memory_order_relaxed);
  if (count > ModuleList::kMaxItems) count = ModuleList::kMaxItems;
  for (size_t i = 0; i < count; ++i) {
    const std::atomic<char>* item = list.items[i];
    size_t j = 0;
    for (; j + 1 < ModuleList::kItemSize; ++j) {
      char c = item[j].load(std::memory_order_relaxed);
      if (c == '\0' || FoldAscii(c) != FoldAscii(pszModule[j])) break;
    }
    if (item[j].load(std::memory_order_relaxed) == '\0') return true;
  }
  return false;
}

ModuleFilter SharedModuleLists::ClassifyOnce(const char* pszModule) const {
  if (m_include.loaded.load(std::memory_order_relaxed) && Matches(m_include, pszModule))
    return kFilterInclude;
  if (m_exclude.loaded.load(std::memory_order_relaxed) && Matches(m_exclude, pszModule))
    return kFilterExclude;
  return kFilterNone;
}

ModuleFilter SharedModuleLists::Classify(const char* pszModule) const {
  for (unsigned spins = 0;; ++spins) {
    unsigned seq = m_seq.load(std::memory_order_acquire);
    if ((seq & 1u) == 0) {
      ModuleFilter result = ClassifyOnce(pszModule);
      std::atomic_thread_fence(std::memory_order_acquire);
      if (m_seq.load(std::memory_order_relaxed) == seq) return result;
    }
    if (spins >= 64) Sleep(0);  // the writer was preempted mid-replacement
  }
}

}  // namespace sandrel
