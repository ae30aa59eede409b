// The files of the policy step: one JSON document a policy in the policy
// folder ("Policy/" of the export folder), named after the policy.
//
// GetPolicyJsonFromORVServer, for each policy of the list in list order:
//
//   CPolicyFileWriter files(pszPolicyFolder);        // once for the step
//   ...
//   std::string strJson;                             // GetPolicyJsonById
//   if (!files.Write(log, PolicyNameOf(policy), strJson)) return false;
//   ShowPolicyProgress(i, n);                        // progress.h
//   ...
//   EndPolicyProgress();
//
// Policy names are turned into names every file system of the export can
// hold, and no name can reach outside the policy folder: the characters
// < > : " / \ | ? *, control characters and DEL become '_', a name that is
// then "", "." or ".." becomes "_", "_" or "__", and a name is cut (at a
// character boundary) so that the file name stays within 255 bytes of
// UTF-8. Names that then coincide, also in case only (ASCII and Latin-1
// letters), get distinct files: the first in list order keeps "<name>.dat",
// the next ones "<name> (2).dat", "<name> (3).dat" and so on.
#ifndef LODESTOW_POLICYFILES_H
#define LODESTOW_POLICYFILES_H

#include <platform/win32.h>

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "grppol/grppol.h"
#include "lodestow_policy/toollog.h"

// The policy's name as stored in its record (at most 256 units, up to its
// terminator).
std::u16string PolicyNameOf(const ACPOLICY& policy);

// Hands out the file names of one policy folder.
class CPolicyFileNames {
public:
  // The file name (without folder) for the next policy: "<safe name>.dat",
  // distinct from every name handed out before.
  std::u16string Next(std::u16string_view policyName);

private:
  std::set<std::u16string> m_taken;  // case-folded file names
};

// Writes the policy documents of one export.
class CPolicyFileWriter {
public:
  // The policy folder as UTF-8, with or without a final separator ('/' or
  // '\'); it must exist.
  explicit CPolicyFileWriter(const char* pszFolder);

  // Names the policy's file, logs "wszJsonExpFile:%s" with its path (level
  // 1, through the caller's log) and writes the document with
  // WriteJsonFile. False when the text does not parse or the file cannot be
  // written (WriteJsonFile logs the cause); the step then fails.
  bool Write(CToolLog& log, std::u16string_view policyName, const std::string& strJson);
  // The names (without folder) of the files written so far, in order.
  const std::vector<std::u16string>& Written() const { return m_written; }

private:
  std::u16string m_wstrFolder;  // ends in a separator (unless empty)
  CPolicyFileNames m_names;
  std::vector<std::u16string> m_written;
};

#endif
