// An older export file converted on working copies before it is read.
#include "acpolset/import_frame.h"
#include "polsett/exportfile.h"

namespace acpolset {

// The conversion of older files is not part of this build yet: such a file
// is refused before anything is copied or written.
bool ImportFrame::ConvertOnCopies(const WCHAR* pcwszFile, const std::string& strVersion) {
  (void)pcwszFile;
  m_call.Log(DBLOG_ERROR, "ConvertDBForPolicies() failed.");
  m_call.Log(DBLOG_ERROR, "Files of version %s cannot be converted yet.", strVersion.c_str());
  m_call.SetError(ERR_MIRELUND_INVALID_PARAM);
  return false;
}

}  // namespace acpolset
