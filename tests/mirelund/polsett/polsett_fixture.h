// The surroundings of the policy-settings tests: one private server
// installation and event log for the program, and for every test a fresh
// "rizuvu.db" with foreign keys on and policies 0 to 9. The library keeps
// its shared connection to the file for the life of the process, so the
// file stays and its tables are made afresh.
//
// WriteSection and ReadSection do the front door's part around a section's
// writer and reader called directly: a connection of their own, "BEGIN
// IMMEDIATE TRANSACTION;", the section's main table created, the writer,
// then "COMMIT TRANSACTION;" or "ROLLBACK;"; the reader on the shared
// connection. GetSection reads through the front door's exports.
#ifndef MIRELUND_POLSETT_TEST_FIXTURE_H
#define MIRELUND_POLSETT_TEST_FIXTURE_H

#include <gtest/gtest.h>

#include <platform/win32.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "polsett/polsett.h"
#include "wrappers/CppSQLite3.h"

namespace polsett_test {

// A record handed out by DBGetPolicySettings, given back to
// DBFreePolicySettings with the section id and filter that made it.
template <typename R>
using Handed = std::unique_ptr<R, std::function<void(R*)>>;

// DBGetPolicySettings into a Handed record (null when the read fails or
// hands out nothing).
template <typename R>
Handed<R> GetSection(WORD wPolicyId, DWORD dwSectionId, DWORD* pdwError,
                     const POLICY_SETTINGS_FILTER* pFilter = nullptr) {
  void* pvData = nullptr;
  DBGetPolicySettings(wPolicyId, dwSectionId, &pvData, pFilter, pdwError);
  std::shared_ptr<const POLICY_SETTINGS_FILTER> pKept;
  if (pFilter != nullptr) pKept = std::make_shared<const POLICY_SETTINGS_FILTER>(*pFilter);
  return Handed<R>(static_cast<R*>(pvData), [dwSectionId, pKept](R* pRecord) {
    void* pv = pRecord;
    DWORD dwError = 0;
    DBFreePolicySettings(dwSectionId, &pv, pKept.get(), &dwError);
  });
}

// Creates a section's main table on the writer's connection, as the front
// door does before it calls the writer; false fails the write.
using MainTableCreator = std::function<bool(CppSQLite3DB* pDB, DWORD* pdwError)>;

// The creator of the per-policy table with that id.
MainTableCreator PolicyTable(DWORD dwTableId);

class PolsettTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // --- "rizuvu.db" on a connection of the test's own.
  CppSQLite3DB& Db() { return db_; }
  void Exec(const std::string& strSql);
  int Count(const std::string& strSql);
  // The first column of the first row: "<none>" without a row, "<null>"
  // for SQL NULL.
  std::string Text(const std::string& strSql);

  // The lines logged since the test began.
  std::string NewLog() const;

  // Brings "rizuvu.db" into the state named: the first test of the program
  // that asks for it runs make and keeps a copy of the file; the tests after
  // it get that copy put back whole, in one transaction, instead of making
  // the state again. make must only build "rizuvu.db" (on Db() or through
  // the library), the same for every test that names the state.
  void RestoreOrMake(const std::string& strState, const std::function<void()>& make);

  // --- The front door's part.
  template <typename R>
  BOOL WriteSection(const MainTableCreator& createMain,
                    BOOL (*pfnWriter)(CppSQLite3DB*, const R*, WORD, DWORD*), const R& record,
                    WORD wPolicyId, DWORD* pdwError) {
    return WriteThroughFrontDoor(
        createMain,
        [&](CppSQLite3DB* pDB, DWORD* pdw) { return pfnWriter(pDB, &record, wPolicyId, pdw); },
        pdwError);
  }

  template <typename R>
  BOOL ReadSection(BOOL (*pfnReader)(R*, WORD, DWORD*), R* pRecord, WORD wPolicyId,
                   DWORD* pdwError) {
    if (!OpenShared(pdwError)) return FALSE;
    return pfnReader(pRecord, wPolicyId, pdwError);
  }

 private:
  BOOL WriteThroughFrontDoor(const MainTableCreator& createMain,
                             const std::function<BOOL(CppSQLite3DB*, DWORD*)>& writer,
                             DWORD* pdwError);
  static bool OpenShared(DWORD* pdwError);
  void MakeFresh();

  CppSQLite3DB db_;
  size_t nLogAtStart_ = 0;
};

}  // namespace polsett_test

#endif
