// The fixture of the client-record tests: a private server installation for
// the program, a fresh MariaDB database per test stored as the library's
// MySQL settings, and helpers that read the database directly.
#ifndef MIRELUND_CLIENTDB_TEST_FIXTURE_H
#define MIRELUND_CLIENTDB_TEST_FIXTURE_H

#include <gtest/gtest.h>

#include <platform/win32.h>

#include <string>
#include <vector>

#include "client_record_builder.h"
#include "pooled_fixture.h"
#include "wrappers/CppMySql.h"
#include "internal/records.h"

namespace clientdb_test {

using clientrec_test::ClientValues;
using clientrec_test::MakeClientRecord;
using clientrec_test::SameRecord;

// A pooled MySQL handle for the internal functions that take one.
class PooledHandle {
 public:
  PooledHandle();
  ~PooledHandle();
  PooledHandle(const PooledHandle&) = delete;
  PooledHandle& operator=(const PooledHandle&) = delete;
  CppMySqlDB* get() { return &db_; }
  bool ok() const { return ok_; }

 private:
  CppMySqlDB db_;
  bool ok_ = false;
};

class ClientDbTest : public mirelund_test::PooledMySqlTest {
 protected:
  void TearDown() override;

  // The first column of the first row ("<none>" without a row, "<null>"
  // for NULL).
  std::string Value(const std::string& sql);
  long long Number(const std::string& sql);
  // The client's record as GetDataFromTable reads it from client_master,
  // clientos and clientav (or their twins), into a zeroed record.
  CLIENTTABLEREC ReadBack(const std::string& guid, bool bTwin = false);
  // A client inserted through DBInsertClientRecord.
  void Insert(const CLIENTTABLEREC& rec);
  // The pool is made anew with at most nLimit connections.
  void LimitPool(unsigned nLimit);

  // What the deletion clean-up removes: two patch-scan rows of the client
  // and an update manager associated with it.
  void AddCleanUpRows(const std::string& guid);
  long long ScanRows(const std::string& guid);
  std::string AssocFlag(const std::string& guid);
};

// A guid with an apostrophe, and one of the clients it must never touch.
inline const char kQuoteGuid[] = "o'brien-0000-0000-0000-000000000000";
inline const char kVictimGuid[] = "victim-0000-0000-0000-000000000000";

}  // namespace clientdb_test

#endif
