// A test's MariaDB database stored as the database core's MySQL connection
// settings, the step every test of the pooled exports starts with:
//
//   DestroyMySQLConnectionPool();            // so that the pool connects anew
//   DWORD dwError = 0;
//   ASSERT_TRUE(orvtest::StoreMySqlSettings(db_, &dwError)) << dwError;
//
// Header only, for test programs that link the database core: it needs the
// core's msqlpool.h (MYSQL_SETTINGS, DBSetMySqlSettings) and orv_test_mysql.
#ifndef ORV_TESTS_SUPPORT_MYSQL_TEST_SETTINGS_H
#define ORV_TESTS_SUPPORT_MYSQL_TEST_SETTINGS_H

#include <platform/win32.h>

#include <cstring>

#include "msqlpool/msqlpool.h"
#include "mysql_test_db.h"

namespace orvtest {

// The settings that reach the database (password in plain text, nothing in
// the reserved bytes); a field too long for its record is cut.
inline MYSQL_SETTINGS MySqlSettingsFor(const MySqlTestDatabase& db) {
  MYSQL_SETTINGS settings;
  settings.port = db.port();
  std::strncpy(settings.user, db.user().c_str(), sizeof(settings.user) - 1);
  std::strncpy(settings.password, db.password().c_str(), sizeof(settings.password) - 1);
  std::strncpy(settings.server, db.host().c_str(), sizeof(settings.server) - 1);
  std::strncpy(settings.database, db.name().c_str(), sizeof(settings.database) - 1);
  return settings;
}

// DBSetMySqlSettings with those settings: its result, and its code in
// pdwError.
inline bool StoreMySqlSettings(const MySqlTestDatabase& db, DWORD* pdwError) {
  MYSQL_SETTINGS settings = MySqlSettingsFor(db);
  return DBSetMySqlSettings(&settings, pdwError);
}

}  // namespace orvtest

#endif
