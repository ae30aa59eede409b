// The export steps of one run into one export folder, in their fixed order,
// with their console lines; the files they write are remembered, so the
// archive takes (and then removes) only those.
#ifndef LODESTOW_EXPORTRUN_H
#define LODESTOW_EXPORTRUN_H

#include <string>
#include <vector>

#include "lodestow_policy/toollog.h"

class CExportRun {
 public:
  // pszFolder ends in a separator and exists.
  CExportRun(CToolLog& log, const std::string& folder) : m_log(log), m_folder(folder) {}

  // The groups, clients, notification settings, catalogues and policies
  // (steps 1 to 9). The first step that fails ends the run: false, with the
  // console line of the failure in *pstrError.
  bool ExportAll(std::string* pstrError);

  // The users and the archive (steps 10 and 11), with the closing lines.
  // False (after a warning) when either failed: the exported files then stay.
  bool Finish();

  // The files written so far, relative to the folder.
  const std::vector<std::string>& Written() const { return m_written; }

 private:
  bool Groups(std::string* pstrError);
  bool Clients(std::string* pstrError);
  bool Notifications(std::string* pstrError);
  bool Devices(std::string* pstrError);
  bool Dictionaries(std::string* pstrError);
  bool CustomApps(std::string* pstrError);
  bool DlpCustomApps(std::string* pstrError);
  bool Policies(std::string* pstrError);
  bool Users();
  bool Archive();
  // Writes a non-empty JSON text into the folder; false (logged) when the
  // file cannot be written.
  bool WriteJson(const char* pszName, const std::string& strJson);

  CToolLog& m_log;
  std::string m_folder;
  std::vector<std::string> m_written;
  // Why the failed step failed when it was not the database (a file or
  // folder of the export): the lines to add under its own.
  std::string m_strCause;
};

#endif
