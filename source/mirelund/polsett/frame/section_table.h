// The facts the settings front door knows of each section: its enumerator,
// its record, the test that decides whether it can be read at all, the
// tables made before it is written, its reader and writer, the narrower
// parts a POLICY_SETTINGS_FILTER selects, and its slot in a whole-policy
// read. One row a section (section_table.cpp); a section whose reader and
// writer are not connected yet is refused like an unknown id, but its
// records are still released by DBFreePolicySettings.
//
// A row, and the one line that connects a section:
//
//   POLSETT_SECTION(SECTION_SCAN_SETTINGS, pScanSettings,
//                   POLSETT_PART(SCAN_SETTINGS)
//                       .Main(HasRows("ScanSettings"))
//                       .Creates({{POLSETT_TABLE_ID_SCAN_SETTINGS}})
//                       .POLSETT_CONNECT(GetScanSetting, SetScanSetting)),
#ifndef MIRELUND_POLSETT_SECTION_TABLE_H
#define MIRELUND_POLSETT_SECTION_TABLE_H

#include <platform/win32.h>

#include <cstddef>
#include <initializer_list>
#include <type_traits>

#include "polsett/frame/section_fn.h"
#include "polsett/frame/section_records.h"

namespace polsett {

// Whether a part can be read at all. Failing it logs its lines (level 1)
// and gives code 11 before any record is made.
struct MainTest {
  enum class Kind : BYTE {
    None,     // no test
    HasRows,  // TableRowPresence: the table holds a row of some policy
    Defined,  // CppSQLite3DB::hasTable: the table exists
  };
  Kind eKind = Kind::None;
  const char* pszTable = nullptr;
  const char* pszFailed = nullptr;
  const char* pszFailedMore = nullptr;  // a second line, or null
};

constexpr MainTest HasRows(const char* pszTable, const char* pszFailed = "IsTableExists failed.") {
  return {MainTest::Kind::HasRows, pszTable, pszFailed, nullptr};
}
constexpr MainTest Defined(const char* pszTable, const char* pszFailed,
                           const char* pszFailedMore = nullptr) {
  return {MainTest::Kind::Defined, pszTable, pszFailed, pszFailedMore};
}

// A per-policy table made (when missing) before the part is written, and
// the line a failure logs (null: "CreatePolicySettingTable failed.").
struct CreatedTable {
  DWORD dwTableId = 0;
  const char* pszFailed = nullptr;
};

constexpr size_t kMaxCreatedTables = 4;

// What one read or write of a section, or of the part a filter selects,
// takes.
struct SectionPart {
  const char* pszRecord = nullptr;  // named in "new %s failed."
  void* (*pfnNew)() = nullptr;      // null: the part reads and writes nothing
  void (*pfnDelete)(void*) = nullptr;
  MainTest test;
  CreatedTable aCreated[kMaxCreatedTables] = {};
  size_t nCreated = 0;
  SectionReader pfnRead = nullptr;  // null: not connected
  const char* pszReader = nullptr;  // named in "%s failed."
  SectionWriter pfnWrite = nullptr;
  const char* pszWriter = nullptr;

  bool ReadsNothing() const { return pfnNew == nullptr; }
  bool Connected() const { return ReadsNothing() || pfnRead != nullptr; }
};

struct WholeRead;  // front_door.h

struct SectionFacts {
  DWORD dwId = 0;
  const char* pszName = nullptr;  // the enumerator, as the log lines name it
  SectionPart whole;
  // The part a filter selects; null: the section ignores filters.
  const SectionPart* (*pfnFiltered)(const POLICY_SETTINGS_FILTER& filter) = nullptr;
  // The section's slot of ALL_POLICY_SETTINGS.
  void* (*pfnGetSlot)(const ALL_POLICY_SETTINGS& all) = nullptr;
  void (*pfnSetSlot)(ALL_POLICY_SETTINGS& all, void* pRecord) = nullptr;
  // A whole-policy read's additions to the section's record, and their
  // release with it (null: none).
  bool (*pfnCompleteInWhole)(const WholeRead& read, void* pRecord) = nullptr;
  void (*pfnDeleteInWhole)(void* pRecord) = nullptr;
  // The reader also asks another store (MySQL, through the pool, which may
  // open "rizuvu.db" on a connection of its own): a whole-policy read runs
  // it outside the read transaction that spans the other sections.
  bool bLeavesSqlite = false;

  bool Connected() const { return whole.pfnRead != nullptr; }
  // The part of a read, write or free with this filter (null: none).
  const SectionPart& Part(const POLICY_SETTINGS_FILTER* pFilter) const;
};

// Sections by id.
class SectionTable {
 public:
  template <size_t N>
  constexpr explicit SectionTable(const SectionFacts (&aRows)[N]) : m_pRows(aRows), m_nRows(N) {}
  constexpr SectionTable(const SectionFacts* pRows, size_t nRows)
      : m_pRows(pRows), m_nRows(nRows) {}

  // Null for an id that is no section (1 among them).
  const SectionFacts* Find(DWORD dwId) const;
  // Find, but null also when the section, or the part the filter selects,
  // is not connected yet.
  const SectionFacts* FindConnected(DWORD dwId, const POLICY_SETTINGS_FILTER* pFilter) const;
  const SectionFacts* begin() const { return m_pRows; }
  const SectionFacts* end() const { return m_pRows + m_nRows; }

 private:
  const SectionFacts* m_pRows;
  size_t m_nRows;
};

// The sections of the library, ids 2 to 21 in order.
const SectionTable& Sections();

// What a part's reader or writer is given for the caller's filter.
inline POLICY_SETTINGS_FILTER FilterOrNone(const POLICY_SETTINGS_FILTER* pFilter) {
  return pFilter != nullptr ? *pFilter : POLICY_SETTINGS_FILTER();
}

// --- Building the rows.

// A part whose record is R: released as R; read and written once connected.
template <typename R>
class PartOf {
 public:
  constexpr explicit PartOf(const char* pszRecord) {
    m_part.pszRecord = pszRecord;
    m_part.pfnNew = &NewRecord<R>;
    m_part.pfnDelete = &DeleteRecord<R>;
  }
  constexpr PartOf Main(const MainTest& test) const {
    PartOf c = *this;
    c.m_part.test = test;
    return c;
  }
  constexpr PartOf Creates(std::initializer_list<CreatedTable> tables) const {
    PartOf c = *this;
    for (const CreatedTable& table : tables) c.m_part.aCreated[c.m_part.nCreated++] = table;
    return c;
  }
  // The part reads and writes nothing; a record handed to the free all the
  // same is released as R.
  constexpr PartOf Nothing() const {
    PartOf c = *this;
    c.m_part.pfnNew = nullptr;
    return c;
  }
  template <auto Read, auto Write>
  constexpr PartOf Connect(const char* pszReader, const char* pszWriter) const {
    static_assert(std::is_same<SectionRecordOf<Read>, R>::value, "reader of another record");
    static_assert(std::is_same<SectionRecordOf<Write>, R>::value, "writer of another record");
    PartOf c = *this;
    c.m_part.pfnRead = AsReader<Read>;
    c.m_part.pszReader = pszReader;
    c.m_part.pfnWrite = AsWriter<Write>;
    c.m_part.pszWriter = pszWriter;
    return c;
  }
  constexpr const SectionPart& Get() const { return m_part; }

 private:
  SectionPart m_part;
};

template <auto Slot>
struct SlotOf;

template <typename R, R* ALL_POLICY_SETTINGS::*Slot>
struct SlotOf<Slot> {
  using Record = R;
  static void* Get(const ALL_POLICY_SETTINGS& all) { return all.*Slot; }
  static void Set(ALL_POLICY_SETTINGS& all, void* pRecord) { all.*Slot = static_cast<R*>(pRecord); }
};

template <auto Slot, typename R>
constexpr SectionFacts SectionRow(DWORD dwId, const char* pszName, const PartOf<R>& whole) {
  static_assert(std::is_same<typename SlotOf<Slot>::Record, R>::value, "slot of another record");
  SectionFacts facts;
  facts.dwId = dwId;
  facts.pszName = pszName;
  facts.whole = whole.Get();
  facts.pfnGetSlot = &SlotOf<Slot>::Get;
  facts.pfnSetSlot = &SlotOf<Slot>::Set;
  return facts;
}

constexpr SectionFacts Filtered(SectionFacts facts,
                                const SectionPart* (*pfnFiltered)(const POLICY_SETTINGS_FILTER&)) {
  facts.pfnFiltered = pfnFiltered;
  return facts;
}

constexpr SectionFacts LeavesSqlite(SectionFacts facts) {
  facts.bLeavesSqlite = true;
  return facts;
}

constexpr SectionFacts CompletedInWhole(SectionFacts facts,
                                        bool (*pfnComplete)(const WholeRead&, void*),
                                        void (*pfnDelete)(void*)) {
  facts.pfnCompleteInWhole = pfnComplete;
  facts.pfnDeleteInWhole = pfnDelete;
  return facts;
}

}  // namespace polsett

// A section: its id, its slot of ALL_POLICY_SETTINGS and its whole part.
#define POLSETT_SECTION(Id, Slot, Whole) \
  ::polsett::SectionRow<&ALL_POLICY_SETTINGS::Slot>(Id, #Id, Whole)
// A part whose record is Record.
#define POLSETT_PART(Record) ::polsett::PartOf<Record>(#Record)
// Connects a part to its reader and writer: .POLSETT_CONNECT(GetX, SetX).
#define POLSETT_CONNECT(Reader, Writer) Connect<&Reader, &Writer>(#Reader, #Writer)

#endif
