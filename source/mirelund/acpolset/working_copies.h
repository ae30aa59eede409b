// The two copies of an older export file that its conversion works on, in
// the server's temp folder under names of their own.
#ifndef MIRELUND_ACPOLSET_WORKING_COPIES_H
#define MIRELUND_ACPOLSET_WORKING_COPIES_H

#include <platform/win32.h>

#include <string>

#include "polsett/frame/frame.h"

namespace acpolset {

// The converted copy and the untouched copy the conversion reads its old
// rows from. Each name is claimed by creating the file, so imports running
// at the same time never share a copy. Whatever was made is removed when
// the object ends.
class WorkingCopies {
 public:
  WorkingCopies() = default;
  WorkingCopies(const WorkingCopies&) = delete;
  WorkingCopies& operator=(const WorkingCopies&) = delete;
  ~WorkingCopies();

  // Names both copies and copies the open file into each, through its
  // connection (one committed state, read under the file's own lock: the
  // file is never opened a second time); false (code 1, logged) when a
  // name cannot be made or a copy fails, with what was made removed
  // already.
  bool Make(polsett::SectionCall& call, CppSQLite3DB& file);
  // Removes the untouched copy once the conversion is done with it.
  void DropOld(polsett::SectionCall& call);

  const std::u16string& Work() const { return m_wstrWork; }
  const std::u16string& Old() const { return m_wstrOld; }

 private:
  static void Remove(polsett::SectionCall* pCall, std::u16string& wstrPath);

  std::u16string m_wstrWork;
  std::u16string m_wstrOld;
};

}  // namespace acpolset

#endif
