// An import run again when another program took its file midway, within
// one wait for the file.
#include "acpolset/import_frame.h"

namespace acpolset {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

int ImportWait::LeftMs(CppSQLite3DB& file) {
  if (!m_deadline) m_deadline = Clock::now() + std::chrono::milliseconds(file.busyTimeoutMs());
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(*m_deadline - Clock::now());
  return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

bool ImportWait::Over() const { return m_deadline && Clock::now() >= *m_deadline; }

bool RunImport(const mirelund_log::Site& site, DWORD* pdwError, const ImportSteps& steps) {
  ImportWait wait;
  for (;;) {
    ImportFrame frame(site, pdwError, wait);
    if (steps(frame)) return true;
    if (!frame.FileTakenMidway()) return false;
    if (wait.Over()) {
      frame.Call().Log(DBLOG_ERROR, "Import file is in use by another program: %s",
                       frame.FilePath().c_str());
      frame.Call().SetError(ERR_MIRELUND_INVALID_PARAM);
      return false;
    }
    frame.Call().Log(DBLOG_WARN,
                     "Import file was taken by another program before the commit; the import "
                     "starts again: %s",
                     frame.FilePath().c_str());
    // The frame rolls everything back as it ends.
  }
}

}  // namespace acpolset
