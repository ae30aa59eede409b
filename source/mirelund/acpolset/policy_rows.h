// The policy rows of an import: the file's rows decoded, matched by name
// to the policies "rizuvu.db" has, written as an update or an insert, and
// each policy's settings copied after its row.
#ifndef MIRELUND_ACPOLSET_POLICY_ROWS_H
#define MIRELUND_ACPOLSET_POLICY_ROWS_H

#include <platform/win32.h>

#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

#include "acpolset/import_frame.h"
#include "grppol/grppol.h"

namespace acpolset {

constexpr char kUpdatePolicy[] =
    "update policy set ExFlags=%u ,OldPolicyName=%Q ,GUID=%Q ,PolicyDescription=%Q where "
    "PolicyId=%d;";
constexpr char kInsertPolicy[] =
    "insert into policy (PolicyId,ExFlags,PolicyName,OldPolicyName,GUID,RpPolicyInfo,"
    "CpPolicyInfo,PolicyDescription ) values (%d, %u, %Q, %Q, %Q, %Q, %Q, %Q);";

// A stored UTF-16 text (blob text form; NULL is empty) up to its
// terminator; false (code 1, logged) when it does not fit a field of
// cchField units with the terminator: a longer text would be cut.
bool DecodeFieldText(polsett::SectionCall& call, const char* pszStored, size_t cchField,
                     const char* pszColumn, std::u16string& wstrText);

// The policies of "rizuvu.db" by name, for the name match of the imports.
class KnownPolicies {
 public:
  // Every policy's id and decoded name, and policy 1's description.
  void Load(CppSQLite3DB& rizuvu);
  // The id of the first policy named so, letter case aside; false when
  // none is.
  bool Find(const std::u16string& wstrName, WORD* pwId) const;
  void Add(WORD wId, const std::u16string& wstrName);
  const std::u16string& DefaultDescription() const { return m_wstrDefaultDescription; }

 private:
  std::unordered_map<std::u16string, WORD> m_byName;  // by FoldedName
  std::u16string m_wstrDefaultDescription;
};

// A name as the policy names compare (_wcsicmp): each unit lower-cased.
std::u16string FoldedName(const std::u16string& wstrName);

// The file row's PolicyId; false (code 1, logged) when it is not one of
// 0 to 65535: a larger id cut to 16 bits would name another policy.
bool FilePolicyId(polsett::SectionCall& call, CppSQLite3Table& rows, WORD* pwId);

// The rules DBInsertPolicy applies to a new name, for a file's: false
// (code 1, logged) for an empty name or one with a surrogate unit.
bool AcceptFileName(polsett::SectionCall& call, const std::u16string& wstrName);

// The blob text of the 145 zero bytes a new policy's RpPolicyInfo and
// CpPolicyInfo start with.
std::string ZeroPolicyInfo();

// A new PolicyId of "rizuvu.db"; false with the code it left (logged).
bool NewPolicyId(ImportFrame& frame, WORD* pwId);

// Runs the policy's row statement on "rizuvu.db", then copies the file's
// policy wFileId onto wTargetId; false (code 1, logged) when the copy fails.
bool WritePolicy(ImportFrame& frame, const std::string& strStatement, WORD wFileId,
                 WORD wTargetId);

// Called once a policy's settings were copied: (its id in the file, its id
// in "rizuvu.db").
using PolicyImported = std::function<void(WORD wFileId, WORD wTargetId)>;

// The file's policy table (db's "policy") checked whole before anything is
// written: every PolicyId an integer from 0 to 65535 (a larger one cut to
// 16 bits would name another policy), ExFlags a DWORD, the names and the
// description texts, never numbers. False (code 1, logged) for the first
// value that is not.
bool CheckFilePolicyTable(polsett::SectionCall& call, CppSQLite3DB& db);

// The chosen rows of the file's policy table checked before the import
// writes anything, catalogues included: ids, names that DBInsertPolicy
// would take, no two rows of one name (letter case aside), ids enough for
// the new policies. False (code 1, logged) at the first row that fails, so
// that a file is imported whole or refused.
bool CheckPolicyRows(ImportFrame& frame, CppSQLite3Table& rows);

// Every row of rows, checked by CheckPolicyRows, in order: matched by name
// (the stored name kept) or inserted under a new id, its settings copied;
// each "rizuvu.db" id appended to pvtIds. False with the code set.
bool ImportPolicyRows(ImportFrame& frame, CppSQLite3Table& rows, std::vector<WORD>* pvtIds,
                      const PolicyImported& onImported);

// UpdatePolicyMetaDataToMySQL for the imported policies; false with
// ERR_MIRELUND_MIRROR_PENDING (logged) when MySQL could not be updated.
bool MirrorImportedPolicies(polsett::SectionCall& call, std::vector<WORD>* pvtIds);

}  // namespace acpolset

#endif
