// Lists that several sections of one whole-policy read read alike (a global
// catalogue the DLP settings and the scheduled DLP scan both walk), read
// once for the read and handed to each. A share is made with the read
// transaction that spans the sections and ends with it, so every section
// sees the same state of the file; outside a share every reader reads its
// own list, as a single-section read does.
#ifndef MIRELUND_POLSETT_READ_SHARE_H
#define MIRELUND_POLSETT_READ_SHARE_H

#include <map>
#include <memory>
#include <string>
#include <utility>

namespace polsett {

class ReadShare {
 public:
  // The share of this thread's reads until it ends.
  ReadShare() : m_pOuter(Current()) { Current() = this; }
  ReadShare(const ReadShare&) = delete;
  ReadShare& operator=(const ReadShare&) = delete;
  ~ReadShare() { Current() = m_pOuter; }

  // The list kept under the key (the statement that reads it; one type a
  // key), made by
  // make() (which gives a std::shared_ptr<const T>) the first time; without
  // a share, make()'s own. A make() that throws keeps nothing, so the next
  // section reads (and fails) again as it would alone.
  template <typename T, typename Make>
  static std::shared_ptr<const T> Get(const std::string& strKey, Make&& make) {
    ReadShare* pShare = Current();
    if (pShare == nullptr) return std::forward<Make>(make)();
    const auto it = pShare->m_lists.find(strKey);
    if (it != pShare->m_lists.end()) return std::static_pointer_cast<const T>(it->second);
    std::shared_ptr<const T> pList = std::forward<Make>(make)();
    pShare->m_lists.emplace(strKey, pList);
    return pList;
  }

 private:
  static ReadShare*& Current() {
    static thread_local ReadShare* pCurrent = nullptr;
    return pCurrent;
  }

  ReadShare* m_pOuter;
  std::map<std::string, std::shared_ptr<const void>> m_lists;
};

}  // namespace polsett

#endif
