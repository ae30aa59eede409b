/*
 * Shared set-up for the group-synchronisation tests. main registers the server installation
 * environment first and then a log environment that sends the event log to adsync.log inside that
 * installation. Each test's SetUp resets the pool and the configuration, writes acasadv.ini,
 * stores the test database as the MySQL settings and seeds the root and default groups. SetUp
 * records the log size as its last step, so LogSinceStart returns only what the test body caused
 * to be logged. The free helpers build byte patterns, hex texts and UTF-16 fields that the tests
 * compare byte for byte with what the library wrote.
 */
#include "adsync_fixture.h"

#include <sandrel/sandrel.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

#include "installation_env.h"
#include "dbconn/dbconn.h"
#include "msqlpool/msqlpool.h"
#include "mysql_test_settings.h"
#include "msqlpool/pool_pointer.h"

namespace adsync_test {

using mirelund_test::ServerEnvironment;

namespace {

std::filesystem::path LogFile() { return ServerEnvironment::Base() / "adsync.log"; }

// The log from byte nFrom on (a line boundary), as UTF-8.
std::string ReadLog(std::uintmax_t nFrom) {
  std::ifstream in(LogFile(), std::ios::binary);
  // The log is decoded as UTF-16LE code units, so nFrom must be even and on a line boundary to
  // keep the byte pairs aligned.
  in.seekg(static_cast<std::streamoff>(nFrom));
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::u16string wide;
  // Each pair of bytes becomes one unit, low byte first, so bytes 41 00 give u'A'. A trailing odd
  // byte is dropped.
  for (size_t i = 0; i + 1 < bytes.size(); i += 2)
    wide.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                         (static_cast<unsigned char>(bytes[i + 1]) << 8)));
  return plat::ToUtf8(wide);
}

std::uintmax_t LogSize() {
  std::error_code error;
  const std::uintmax_t nSize = std::filesystem::file_size(LogFile(), error);
  // A missing log counts as size 0, so a test that starts before the first write reads the whole
  // file.
  return error ? 0 : nSize;
}

// The server's log goes to a file of the installation, at every level,
// with a level mask of this program's own.
class LogEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    const std::string runtime = (ServerEnvironment::Base() / "runtime").string();
    ::setenv("ORV_RUNTIME_DIR", runtime.c_str(), 1);
    ASSERT_TRUE(SetEventLoggerOptions(plat::ToU16(LogFile().string()).c_str(),
                                      plat::ToU16(LogFile().string() + ".bak").c_str(), 0xF,
                                      256u << 20));
  }
};

std::string Quoted(const std::string& text) {
  std::string out = "'";
  for (char c : text) {
    // Quotes and backslashes are doubled, so O'Neil becomes 'O''Neil'.
    if (c == '\'' || c == '\\') out += c;
    out += c;
  }
  return out + "'";
}

}  // namespace

std::vector<std::uint8_t> Pattern(size_t nSize, unsigned nSeed) {
  std::vector<std::uint8_t> bytes(nSize);
  for (size_t i = 0; i < nSize; ++i)
    bytes[i] = static_cast<std::uint8_t>(1 + (nSeed + i * 7) % 250);
  return bytes;
}

std::string HexOf(const void* pvBytes, size_t cbBytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  const auto* p = static_cast<const std::uint8_t*>(pvBytes);
  std::string out;
  for (size_t i = 0; i < cbBytes; ++i) {
    // High nibble first, in upper-case digits, which is the same form MySQL hex() returns.
    out += kDigits[p[i] >> 4];
    out += kDigits[p[i] & 15];
  }
  return out;
}

// Two bytes for each code unit, in memory order.
std::string HexOf(const std::u16string& text) { return HexOf(text.data(), text.size() * 2); }

std::string HexLiteral(const std::vector<std::uint8_t>& bytes) {
  return "X'" + HexOf(bytes.data(), bytes.size()) + "'";
}

std::u16string WideText(const void* pvField, size_t cchField) {
  std::u16string text(cchField, u'\0');
  // Copies all cchField units, even those past the text, then keeps only what comes before the
  // first zero. With no zero, it keeps the whole field.
  std::memcpy(&text[0], pvField, cchField * 2);
  return text.substr(0, text.find(u'\0'));
}

void SetWide(void* pvField, const std::u16string& text) {
  // Writes size()+1 units, so the field must have room for the terminator as well. memcpy does not
  // require the destination to be aligned.
  std::memcpy(pvField, text.c_str(), (text.size() + 1) * 2);
}

void AdSyncTest::SetUp() {
  // Drops any pool left by an earlier test before the settings it was built from are replaced.
  DestroyMySQLConnectionPool();
  ServerEnvironment::ClearConfig();
  mirelund_test::WriteText(ServerEnvironment::Config() / "acasadv.ini",
                        "[ADMIN_CONSOLE_ADV_SECTION]\r\nmax_mysql_mirelund_cnt=4\r\n");
  DWORD dwError = 0;
  ASSERT_TRUE(orvtest::StoreMySqlSettings(db_, &dwError));
  // Root 0 and default 1 both have parent 0; tests hang their subtrees under these two.
  AddGroup(0, 0, 1, "Root");
  AddGroup(1, 0, 1, "Default");
  // Taken after everything else in SetUp, so LogSinceStart covers only the test body.
  logStart_ = LogSize();
}

void AdSyncTest::TearDown() {
  DestroyMySQLConnectionPool();
  ServerEnvironment::ClearConfig();
}

std::string AdSyncTest::LogSinceStart() const { return ReadLog(logStart_); }

void AdSyncTest::AddGroup(int nId, int nParent, int nPolicy, const std::string& nameUtf8) {
  // The GUID column gets 'guid-' plus the id, so AddGroup(5, ...) stores 'guid-5'.
  db_.exec("insert into groups values (" + std::to_string(nId) + ", " + std::to_string(nParent) +
           ", " + std::to_string(nPolicy) + ", " + Quoted(nameUtf8) + ", 'guid-" +
           std::to_string(nId) + "')");
}

int AdSyncTest::Count(const std::string& sql) {
  // A NULL result and non-numeric text both count as 0.
  return std::atoi(db_.queryValue(sql).value_or("0").c_str());
}

std::string AdSyncTest::Value(const std::string& sql) {
  const auto rows = db_.query(sql);
  if (rows.empty()) return "<none>";
  return rows[0][0].value_or("<null>");
}

}  // namespace adsync_test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  ::testing::AddGlobalTestEnvironment(new mirelund_test::ServerEnvironment());
  ::testing::AddGlobalTestEnvironment(new adsync_test::LogEnvironment());
  return RUN_ALL_TESTS();
}
