// One fixture for every test of this folder: a private server installation
// (installation_env.h) with the event log written to a file the tests read, a
// fresh MariaDB database stored as the library's MySQL settings for each
// test, and helpers that write and read that database directly.
#ifndef MIRELUND_ADSYNC_TEST_FIXTURE_H
#define MIRELUND_ADSYNC_TEST_FIXTURE_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "adsycgrp/adsycgrp.h"
#include "mysql_test_db.h"

namespace adsync_test {

// Bytes i * nStep + nSeed: a pattern with no zero byte runs to notice cuts.
std::vector<std::uint8_t> Pattern(size_t nSize, unsigned nSeed);
// MySQL hexadecimal literal of raw bytes: X'...'.
std::string HexLiteral(const std::vector<std::uint8_t>& bytes);
std::string HexOf(const void* pvBytes, size_t cbBytes);
std::string HexOf(const std::u16string& text);
// The text of a UTF-16 field of cchField characters.
std::u16string WideText(const void* pvField, size_t cchField);
// Copies the text and its terminator into a UTF-16 field (unaligned safe).
void SetWide(void* pvField, const std::u16string& text);

class AdSyncTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // The log written since this test began.
  std::string LogSinceStart() const;

  // The group tree in MySQL `groups`: root 0 and default 1 are added by
  // SetUp; the GUID is derived from the id.
  void AddGroup(int nId, int nParent, int nPolicy, const std::string& nameUtf8);
  int Count(const std::string& sql);
  std::string Value(const std::string& sql);

  orvtest::MySqlTestDatabase db_;

 private:
  std::uintmax_t logStart_ = 0;  // bytes of the log before the test
};

}  // namespace adsync_test

#endif
