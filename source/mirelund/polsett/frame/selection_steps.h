// The steps of the selection lists and of the global catalogues behind
// them. A selection list hands out a whole global catalogue with a status
// byte per entry and stores only the entries its owner selects; the owner
// is a policy or an on-demand setting type. The preconfigured policy (0)
// and on-demand setting type 0 may create and fill a catalogue that is
// missing, from the record they are given; any other owner then fails with
// 4 (the file-activity and DLP sections, the DLP scans).
#ifndef MIRELUND_POLSETT_SELECTION_STEPS_H
#define MIRELUND_POLSETT_SELECTION_STEPS_H

#include <platform/win32.h>

#include <initializer_list>
#include <vector>

#include "polsett/frame/columns.h"
#include "polsett/frame/section_call.h"
#include "polsett/frame/section_rows.h"
#include "shared/sqlformat.h"

namespace polsett {

// The owner of a selection, for the catalogue gates.
struct CatalogueOwner {
  bool bMaySeed;            // the preconfigured policy, or setting type 0
  const char* pszCreating;  // logged (level 2) with the first table's name before seeding
};

// The seeding owner of the policy sections.
inline CatalogueOwner PolicyOwner(WORD wPolicyId) {
  return {wPolicyId == 0, "%s table does not exist. So creating it (POLICY_ID_PRECONFIG)."};
}

// The gate of a catalogue group, tested on the group's first table. A group
// whose first table exists is left alone, also when it is empty; a missing
// one is seeded (seed() returning bool) by a seeding owner, and fails any
// other owner: "%s table does not exist. So returning FALSE." (level 2),
// code 4.
template <typename Seed>
bool EnsureCatalogue(SectionCall& call, const CatalogueOwner& owner, const char* pszFirstTable,
                     Seed&& seed);

// Creates global catalogue tables in order. A failure logs
// "CreatePolicySettingTable failed." (level 1) and gives false with the
// creator's code.
bool CreateCatalogueTables(SectionCall& call, std::initializer_list<DWORD> tableIds);

// A selection table of an owner.
struct SelectionTable {
  const char* pszName;
  DWORD dwTableId;                      // for CreatePolicySettingTable
  const char* pszClear;                 // "delete from T where PolicyId =%d;", the owner's value
  const char* pszExistsNote = nullptr;  // logged (level 8) before the clear, when given
};

// Readies a selection table for the owner's new rows: an existing one loses
// the owner's rows, a missing one is created (without a line of its own; a
// new table has nothing to clear). A failed creation logs
// "CreatePolicySettingTable failed." (level 1) and gives false.
bool ClearOrCreateSelection(SectionCall& call, const SelectionTable& table,
                            const mirelund_sql::SqlValue& owner);

// A table a reader tests, and the line (level 2) that says it is missing.
struct TestedTable {
  const char* pszName;
  const char* pszMissing;
};

// Whether every table is defined (an empty one is); the first missing one
// is logged, and the reader then skips its list.
bool TablesPresent(SectionCall& call, std::initializer_list<TestedTable> tables);

// Appends one entry a row of a catalogue's select (no values), then runs
// fill(entry) (returning bool) on each entry appended, for its members.
template <typename E, typename Fill>
bool ReadCatalogue(SectionCall& call, const char* pszSelect, const char* pszTable,
                   const FieldTable& columns, std::vector<E>& vtEntries, Fill&& fill);

// ClearOrCreateSelection of each table in order.
bool ClearOrCreateSelections(SectionCall& call, std::initializer_list<SelectionTable> tables,
                             const mirelund_sql::SqlValue& owner);

// One insert for every entry whose status is 1, with the key values and
// then the entry's id (id(entry)).
template <typename E, typename Id>
void InsertSelected(SectionCall& call, const char* pszInsert, const mirelund_sql::SqlValues& key,
                    const std::vector<E>& vtEntries, Id&& id);

// "key..., more..." as one value list.
mirelund_sql::SqlValues KeyAnd(const mirelund_sql::SqlValues& key,
                               std::initializer_list<mirelund_sql::SqlValue> more);

// Whether a statement gives a row.
bool HasRow(SectionCall& call, const char* pszTemplate, const mirelund_sql::SqlValues& values);

// --- Implementation of the templates.

template <typename Seed>
bool EnsureCatalogue(SectionCall& call, const CatalogueOwner& owner, const char* pszFirstTable,
                     Seed&& seed) {
  if (TableIsDefined(call, pszFirstTable)) return true;
  if (!owner.bMaySeed) {
    call.Log(DBLOG_INFO, "%s table does not exist. So returning FALSE.", pszFirstTable);
    call.SetError(ERR_MIRELUND_NO_TABLE);
    return false;
  }
  call.Log(DBLOG_INFO, owner.pszCreating, pszFirstTable);
  return seed();
}

template <typename E, typename Fill>
bool ReadCatalogue(SectionCall& call, const char* pszSelect, const char* pszTable,
                   const FieldTable& columns, std::vector<E>& vtEntries, Fill&& fill) {
  const size_t nFirst = vtEntries.size();
  CppSQLite3Table tbl = call.Load(pszSelect, {});
  if (!ReadRows(call, pszTable, tbl, columns, vtEntries)) return false;
  for (size_t i = nFirst; i < vtEntries.size(); ++i) {
    if (!fill(vtEntries[i])) return false;
  }
  return true;
}

template <typename E, typename Id>
void InsertSelected(SectionCall& call, const char* pszInsert, const mirelund_sql::SqlValues& key,
                    const std::vector<E>& vtEntries, Id&& id) {
  for (const E& entry : vtEntries) {
    if (entry.status == 1) call.Run(pszInsert, KeyAnd(key, {id(entry)}));
  }
}

}  // namespace polsett

#endif
