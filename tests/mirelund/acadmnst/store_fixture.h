// The administrator settings store on a private installation: each test
// starts without "hestoril.db"; records are read and freed through the
// exports, and the file is inspected and seeded with plain SQL beside the
// store's own connection.
#ifndef MIRELUND_ACADMNST_STORE_FIXTURE_H
#define MIRELUND_ACADMNST_STORE_FIXTURE_H

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "acadmnst/admin_store.h"
#include "acadmnst/tables.h"
#include "installation_env.h"

namespace admin_store_test {

using mirelund_test::ServerEnvironment;
namespace fs = std::filesystem;

using Row = std::vector<std::string>;  // SQL NULL reads as "<null>"
using Rows = std::vector<Row>;

class StoreTest : public ::testing::Test {
 protected:
  void SetUp() override { ServerEnvironment::ClearConfig(); }
  void TearDown() override { ServerEnvironment::ClearConfig(); }

  static std::string DbPath() { return (ServerEnvironment::Config() / "hestoril.db").string(); }

  // Plain SQL on the file through a connection of the test's own.
  static void Exec(const std::string& sql) {
    CppSQLite3DB db;
    db.open(DbPath().c_str());
    db.runStatement(sql.c_str());
  }
  static Rows Select(const std::string& sql) {
    CppSQLite3DB db;
    db.open(DbPath().c_str());
    CppSQLite3Table tbl = db.loadTable(sql.c_str());
    Rows rows;
    for (int r = 0; r < tbl.numRows(); ++r) {
      tbl.setRow(r);
      Row row;
      for (int c = 0; c < tbl.fieldCount(); ++c)
        row.push_back(tbl.fieldIsNull(c) ? "<null>" : tbl.fieldText(c));
      rows.push_back(row);
    }
    return rows;
  }
  // Every settings table, as the writer creates them.
  static void CreateAllTables() {
    CppSQLite3DB db;
    db.open(DbPath().c_str());
    for (DWORD id = 0; id <= 43; ++id) {
      DWORD dwError = 0;
      if (FindAdminSettTable(id) == nullptr) continue;
      ASSERT_TRUE(CreateAdminSettTable(&db, id, &dwError));
    }
  }
};

// One read through export 60; the record goes back through export 62 at
// the end of the scope.
class Read {
 public:
  Read(DWORD dwModule, const HESTORIL_FILTER* pFilter = nullptr, BYTE bSubType = 0)
      : module_(dwModule), filter_(pFilter ? *pFilter : HESTORIL_FILTER{}), hasFilter_(pFilter) {
    ok = DBGetACAdminSetting(dwModule, Filter(), bSubType, &record, &error);
  }
  ~Read() {
    if (record == nullptr) return;
    DWORD dwError = 77;
    EXPECT_TRUE(DBFreeACAdminSetting(module_, Filter(), record, &dwError));
    EXPECT_EQ(dwError, 0u);
  }
  Read(const Read&) = delete;
  Read& operator=(const Read&) = delete;

  template <typename T>
  const T& As() const {
    return *static_cast<const T*>(record);
  }

  bool ok = false;
  DWORD error = 77;
  void* record = nullptr;

 private:
  HESTORIL_FILTER* Filter() { return hasFilter_ ? &filter_ : nullptr; }
  DWORD module_;
  HESTORIL_FILTER filter_;
  bool hasFilter_;
};

// Writes through export 61; the error code, 0 on success.
inline DWORD Write(DWORD dwModule, const void* pRecord, const HESTORIL_FILTER* pFilter = nullptr,
                   DWORD dwSubType = 0) {
  HESTORIL_FILTER filter = pFilter ? *pFilter : HESTORIL_FILTER{};
  DWORD dwError = 77;
  const bool bOk = DBSetACAdminSetting(dwModule, pFilter ? &filter : nullptr,
                                       const_cast<void*>(pRecord), dwSubType, &dwError);
  EXPECT_EQ(bOk, dwError == 0) << "module " << dwModule << " error " << dwError;
  return dwError;
}

// Text into the fixed fields of the packed records.
inline void SetWide(void* pvField, size_t cchField, const std::u16string& text) {
  std::memset(pvField, 0, cchField * 2);
  std::memcpy(pvField, text.data(), std::min(text.size(), cchField - 1) * 2);
}
inline void SetNarrow(char* pszField, size_t cbField, const std::string& text) {
  std::memset(pszField, 0, cbField);
  std::memcpy(pszField, text.data(), std::min(text.size(), cbField - 1));
}
inline std::u16string GetWide(const void* pvField, size_t cchField) {
  std::u16string text(cchField, u'\0');
  std::memcpy(&text[0], pvField, cchField * 2);
  return text.substr(0, text.find(u'\0'));
}
#define SET_WIDE(field, text) SetWide((field), sizeof(field) / 2, (text))
#define SET_NARROW(field, text) SetNarrow((field), sizeof(field), (text))
#define GET_WIDE(field) GetWide((field), sizeof(field) / 2)

// A filter of the given flags and module-6 name or event id.
inline HESTORIL_FILTER UserFilter(const std::u16string& name, BYTE bPendingTask = 0,
                                  const std::string& guid = "") {
  HESTORIL_FILTER filter{};
  filter.Flags = HESTORIL_FILTER_ONE_USER;
  SET_WIDE(filter.Username, name);
  SET_NARROW(filter.UserGUID, guid);
  filter.PendingTask = bPendingTask;
  return filter;
}
inline HESTORIL_FILTER EventFilter(BYTE bFlags, int32_t nEventId) {
  HESTORIL_FILTER filter{};
  filter.Flags = bFlags;
  filter.EventID = nEventId;
  return filter;
}

// The stored text of a wide value as blob text, decoded.
inline std::u16string StoredWide(const std::string& blobText) {
  return mirelund_test::DecodeName(blobText.c_str());
}

}  // namespace admin_store_test

#endif
