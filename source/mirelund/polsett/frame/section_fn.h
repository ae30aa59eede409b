// One call signature for every section's reader and writer, for the table
// through which the settings front door dispatches by section id. Sections
// write their functions with their own record type:
//
//   BOOL GetGeneralSetting(GENERAL_SETTINGS* pRecord, WORD wPolicyId, DWORD* pdwError);
//   BOOL SetGeneralSetting(CppSQLite3DB* pDB, const GENERAL_SETTINGS* pRecord,
//                          WORD wPolicyId, DWORD* pdwError);
//
// and the table holds them as AsReader<&GetGeneralSetting>,
// AsWriter<&SetGeneralSetting>, with NewRecord<GENERAL_SETTINGS> and
// DeleteRecord<GENERAL_SETTINGS> for the record's life. The table's
// signature also carries the caller's filter (a zero filter when there is
// none): a function that needs it (one application-control category is
// named by the filter) takes it after the policy id,
//
//   BOOL GetX(R* pRecord, WORD wPolicyId, const POLICY_SETTINGS_FILTER& filter,
//             DWORD* pdwError);
//
// the others never see it.
#ifndef MIRELUND_POLSETT_SECTION_FN_H
#define MIRELUND_POLSETT_SECTION_FN_H

#include <platform/win32.h>

#include <new>

#include "polsett/frame/section_records.h"

class CppSQLite3DB;

namespace polsett {

using SectionReader = BOOL (*)(void* pRecord, WORD wPolicyId, const POLICY_SETTINGS_FILTER& filter,
                               DWORD* pdwError);
using SectionWriter = BOOL (*)(CppSQLite3DB* pDB, const void* pRecord, WORD wPolicyId,
                               const POLICY_SETTINGS_FILTER& filter, DWORD* pdwError);

template <auto Fn>
struct SectionFnTraits;

template <typename R, BOOL (*Fn)(R*, WORD, DWORD*)>
struct SectionFnTraits<Fn> {
  using Record = R;
  static BOOL Read(void* pRecord, WORD wPolicyId, const POLICY_SETTINGS_FILTER&, DWORD* pdwError) {
    return Fn(static_cast<R*>(pRecord), wPolicyId, pdwError);
  }
};

template <typename R, BOOL (*Fn)(R*, WORD, const POLICY_SETTINGS_FILTER&, DWORD*)>
struct SectionFnTraits<Fn> {
  using Record = R;
  static BOOL Read(void* pRecord, WORD wPolicyId, const POLICY_SETTINGS_FILTER& filter,
                   DWORD* pdwError) {
    return Fn(static_cast<R*>(pRecord), wPolicyId, filter, pdwError);
  }
};

template <typename R, BOOL (*Fn)(CppSQLite3DB*, const R*, WORD, DWORD*)>
struct SectionFnTraits<Fn> {
  using Record = R;
  static BOOL Write(CppSQLite3DB* pDB, const void* pRecord, WORD wPolicyId,
                    const POLICY_SETTINGS_FILTER&, DWORD* pdwError) {
    return Fn(pDB, static_cast<const R*>(pRecord), wPolicyId, pdwError);
  }
};

template <typename R,
          BOOL (*Fn)(CppSQLite3DB*, const R*, WORD, const POLICY_SETTINGS_FILTER&, DWORD*)>
struct SectionFnTraits<Fn> {
  using Record = R;
  static BOOL Write(CppSQLite3DB* pDB, const void* pRecord, WORD wPolicyId,
                    const POLICY_SETTINGS_FILTER& filter, DWORD* pdwError) {
    return Fn(pDB, static_cast<const R*>(pRecord), wPolicyId, filter, pdwError);
  }
};

// A typed reader or writer as the front door's signature.
template <auto Fn>
constexpr SectionReader AsReader = &SectionFnTraits<Fn>::Read;
template <auto Fn>
constexpr SectionWriter AsWriter = &SectionFnTraits<Fn>::Write;
// The record type a reader or writer takes.
template <auto Fn>
using SectionRecordOf = typename SectionFnTraits<Fn>::Record;

// A section record made with its constructor, or null when memory runs out.
template <typename R>
void* NewRecord() {
  return new (std::nothrow) R();
}
// Destroys a record made by NewRecord<R>.
template <typename R>
void DeleteRecord(void* pRecord) {
  delete static_cast<R*>(pRecord);
}

}  // namespace polsett

#endif
