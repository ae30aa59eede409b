// The value rules of the client writers, without a database.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "client_record_builder.h"
#include "clientdb/records/values.h"

namespace {

using clientrec_test::ClientValues;
using clientrec_test::MakeClientRecord;

// 0x0201A8C0 is printed from its lowest byte up: C0, A8, 01, 02 give 192.168.1.2. The buffer is
// filled with 'x' first, so the check on its last byte shows all 260 bytes are cleared, not just
// the end of the text.
TEST(IPv4Text, PrintsTheLowestByteFirstAndClearsTheBuffer) {
  char szText[260];
  std::memset(szText, 'x', sizeof(szText));
  ConvertIPv4ToString(0x0201A8C0, szText);  // 192.168.1.2
  EXPECT_STREQ(szText, "192.168.1.2");
  EXPECT_EQ(szText[259], '\0');
  ConvertIPv4ToString(0xFFFFFFFF, szText);
  EXPECT_STREQ(szText, "255.255.255.255");
}

// One address case: the status word, the three stored addresses, and the text expected from
// ClientAddressText.
struct AddressCase {
  DWORD status;
  DWORD fromClient;
  DWORD plain;
  DWORD fromProxy;
  const char* expected;
};

class AddressRule : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressRule, ChoosesTheStoredAddressText) {
  const AddressCase& c = GetParam();
  CLIENTTABLEREC rec = MakeClientRecord({"g"});
  rec.AgentInfo.client_status = c.status;
  rec.AgentInfo.ip_address_from_client = c.fromClient;
  rec.AgentInfo.ip_address = c.plain;
  rec.AgentInfo.ip_add_from_rp_client = c.fromProxy;
  EXPECT_EQ(clientdb::ClientAddressText(rec.AgentInfo), c.expected);
}

const DWORD kA = 0x0101A8C0;  // 192.168.1.1
const DWORD kB = 0x0201A8C0;  // 192.168.1.2
const DWORD kC = 0x0301A8C0;  // 192.168.1.3

INSTANTIATE_TEST_SUITE_P(
    Cases, AddressRule,
    ::testing::Values(AddressCase{32, kA, kB, kC, "192.168.1.3"},  // roaming only: the proxy's
                      AddressCase{32, kA, kB, 0, "0.0.0.0"},
                      AddressCase{33, kA, kB, kC, "192.168.1.1"},  // online and roaming
                      AddressCase{34, kA, kB, kC, "192.168.1.1"},  // disconnected and roaming
                      AddressCase{0, kA, kB, kC, "192.168.1.1"},
                      AddressCase{0, 0, kB, kC, "192.168.1.2"},
                      AddressCase{0, 0, 0, kC, "192.168.1.3"}, AddressCase{0, 0, 0, 0, "0.0.0.0"},
                      AddressCase{32, 0, 0, 0, "0.0.0.0"}));

// Each group is printed as four upper-case hex digits with leading zeros, and runs of zero groups
// are not shortened.
TEST(IPv6Text, PrintsEightUpperCaseGroups) {
  const WORD groups[8] = {0x2001, 0x0DB8, 0, 0, 0, 0xFF00, 0x42, 0x8329};
  EXPECT_EQ(clientdb::IPv6Text(groups), "2001:0DB8:0000:0000:0000:FF00:0042:8329");
}

struct OsCase {
  WORD platform;
  DWORD major;
  DWORD minor;
  BYTE productType;
  WORD stored;
  int server;
};

class OsRules : public ::testing::TestWithParam<OsCase> {};

TEST_P(OsRules, GiveTheStoredIdAndServerFlag) {
  const OsCase& c = GetParam();
  ClientValues values{"g"};
  values.osPlatform = c.platform;
  values.osMajor = c.major;
  values.osMinor = c.minor;
  values.productType = c.productType;
  // osId is 100 so that the cases show where the stored id comes from: a Mac computes its own,
  // while Windows and Linux return this value unchanged.
  values.osId = 100;
  const CLIENTTABLEREC rec = MakeClientRecord(values);
  EXPECT_EQ(clientdb::StoredOsId(rec.OSInfo), c.stored);
  EXPECT_EQ(clientdb::IsServerOs(rec.OSInfo), c.server);
}

// For platform 2 the stored id is the major version's digits followed by the minor's: 10 and 14
// give 1014, and 11 and 0 give 110, not 1100. Product types 2 and 3 set the server flag, and type
// 1 does not.
INSTANTIATE_TEST_SUITE_P(
    Cases, OsRules,
    ::testing::Values(OsCase{2, 10, 14, 1, 1014, 0},  // Mac: from its version
                      OsCase{2, 11, 0, 1, 110, 0},
                      // digits beyond any integer: the low 16 bits of the number
                      OsCase{2, 4294967295u, 4294967295u, 1, 7167, 0},
                      OsCase{0, 10, 14, 1, 100, 0},   // Windows keeps its own
                      OsCase{1, 5, 4, 0, 100, 0},     // Linux too
                      OsCase{0, 10, 0, 2, 100, 1},    // domain controller
                      OsCase{0, 10, 0, 3, 100, 1}));  // server

// Builds the expected text from nTimes copies of piece, which gives the UTF-8 form of a repeated
// character.
std::string Repeat(const std::string& piece, int nTimes) {
  std::string text;
  for (int i = 0; i < nTimes; ++i) text += piece;
  return text;
}

// Text is converted to UTF-8 and kept only if it fits the 260-byte column together with its
// terminator; otherwise it becomes empty. For example, 129 é take 258 bytes and fit, while 130 é
// take 260 bytes and, with the terminator, do not.
TEST(AnsiText, IsStoredOnlyWhenItFitsTheColumn) {
  const struct {
    std::u16string text;
    std::string expected;
  } cases[] = {
      {u"Windows 10", "Windows 10"},
      {std::u16string(259, u'a'), std::string(259, 'a')},
      {std::u16string(129, u'\u00e9'), Repeat("\xc3\xa9", 129)},  // 258 bytes
      {std::u16string(130, u'\u00e9'), ""},                       // 260 bytes and the terminator
      {u"", ""},
  };
  for (const auto& c : cases) {
    char16_t field[260];
    clientrec_test::SetWide(field, 260, c.text);
    EXPECT_EQ(clientdb::AnsiColumnText(field, 260), c.expected) << c.text.size();
  }
}

// The 261-element array holds no terminator in its first 260 characters. The conversion must stop
// at the given length of 260 and, with no room for a terminator, store nothing.
TEST(AnsiText, ReadsAFieldWithoutTerminatorOnlyToItsEnd) {
  char16_t field[261];
  for (char16_t& ch : field) ch = u'b';
  EXPECT_EQ(clientdb::AnsiColumnText(field, 260), "");  // 260 characters do not fit
}

}  // namespace
