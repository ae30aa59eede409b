// An older export file converted on working copies before it is read.
#include "acpolset/import_frame.h"

#include "polimport/polimport.h"
#include "polsett/exports/exports.h"

namespace acpolset {

bool ImportFrame::ConvertOnCopies(const std::string& strVersion) {
  // Copied from the file the checks read, through its connection, before
  // that is closed.
  const bool bCopied = m_copies.Make(m_call, m_file);
  polsett::CloseExportFile(m_file);
  if (!bCopied) return false;
  const BOOL bConverted = ConvertDBForPolicies(m_copies.Work().c_str(), m_copies.Old().c_str(),
                                               &Rizuvu(), strVersion.c_str(), &m_bNamesInBlob,
                                               ErrorCode());
  m_copies.DropOld(m_call);
  if (!bConverted) {
    m_call.Log(DBLOG_ERROR, "ConvertDBForPolicies() failed.");
    m_call.SetError(ERR_MIRELUND_INVALID_PARAM);
    return false;
  }
  m_call.Log(DBLOG_DEBUG, "ConvertDBForPolicies() success.");
  if (!polsett::ImportPathUtf8(m_call, m_copies.Work().c_str(), m_strFile)) return false;
  // Only read here: the import writes the copy through its attachment.
  m_file.openReadOnly(m_strFile.c_str());
  m_file.enableForeignKeys();
  return true;
}

}  // namespace acpolset
