// Which endpoints go into "Client.dat", the address each carries, and the
// text of the file, from hand-built records.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "lodestow_policy/clientjson.h"
#include "section_json.h"
#include "tool_log_fixture.h"

namespace {

using lodestow_test::Compact;
using lodestow_test::SetText;
using lodestow_test::SetWide;

// Platform code, OS id and version pair that Client copies into a record.
struct Os {
  WORD wPlatform;
  WORD wOsId;
  DWORD dwMajor;
  DWORD dwMinor;
};

// Records are large: one zeroed block a client, as the library hands out.
std::unique_ptr<CLIENTTABLEREC_EX> Client(const Os& os, DWORD dwType = 0) {
  auto client = std::make_unique<CLIENTTABLEREC_EX>();
  std::memset(client.get(), 0, sizeof(CLIENTTABLEREC_EX));
  client->ClientRec.AgentInfo.client_type = dwType;
  CLIENTOSINFO& info = client->ClientRec.OSInfo;
  info.OsPlatform = os.wPlatform;
  info.OsID = os.wOsId;
  // Major and minor fill the first eight bytes of VersionStruct as raw 4-byte values in host byte
  // order.
  std::memcpy(info.VersionStruct, &os.dwMajor, 4);
  std::memcpy(info.VersionStruct + 4, &os.dwMinor, 4);
  return client;
}

const Os kWindows10{0, 10, 10, 0};
const Os kLinux{1, 0, 5, 4};
const Os kMac{2, 1014, 10, 14};

// KeepClient returns whether the record is exported. For Windows versions it refuses, it adds the
// OsID to the set, and it logs one line for each skip that has a message. client_type value 4
// skips silently on any platform, and other bits change nothing. Mac is skipped unless enable_mac
// is set, with a log line but no code. OsID 6 is refused only at version 6.0, while 6.1 and OsID 5
// are kept.
TEST(ClientSkips, EachRecordKeptOrSkippedWithItsPlatformCode) {
  lodestow_test::ToolLogFile logFile;
  CToolLog log(u"GetClientJsonFromORVServer");
  const struct {
    const char* pszCase;
    Os os;
    DWORD dwType;
    bool bEnableMac;
    bool bKept;
    std::set<DWORD> codes;
    const char16_t* pwszLine;  // logged when skipped, or null
  } cases[] = {
      {"windows 10", kWindows10, 0, false, true, {}, nullptr},
      {"client_type bit 4", kWindows10, 4 | 1, false, false, {}, nullptr},
      {"client_type bit 4 on linux", kLinux, 4, false, false, {}, nullptr},
      {"other client_type bits", kWindows10, 1 | 2 | 8, false, true, {}, nullptr},
      {"linux", kLinux, 0, false, true, {}, nullptr},
      {"mac without enable_mac", kMac, 0, false, false, {}, u"Skipping mac client"},
      {"mac with enable_mac", kMac, 0, true, true, {}, nullptr},
      {"server 2000", {0, 1, 5, 0}, 0, false, false, {1}, u"Skipping Server 2000 client"},
      {"server 2003", {0, 2, 5, 2}, 0, false, false, {2}, u"Skipping Server 2003 client"},
      {"xp", {0, 3, 5, 1}, 0, false, false, {3}, u"Skipping xp client"},
      {"vista", {0, 4, 6, 0}, 0, false, false, {4}, u"Skipping vista client"},
      {"server 2008 (6.0)", {0, 6, 6, 0}, 0, false, false, {6}, u"Skipping Server 2008 client"},
      {"server 2008 R2 (6.1)", {0, 6, 6, 1}, 0, false, true, {}, nullptr},
      {"OsID 5", {0, 5, 6, 0}, 0, false, true, {}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszCase);
    std::set<DWORD> codes;
    // Nothing may have been logged yet, in which case the file is missing and the count starts at
    // 0.
    const size_t nLinesBefore = logFile.Exists() ? logFile.Lines().size() : 0;
    EXPECT_EQ(KeepClient(*Client(c.os, c.dwType), c.bEnableMac, &codes, log), c.bKept);
    EXPECT_EQ(codes, c.codes);
    const auto messages = logFile.Exists() ? logFile.Messages(u"GetClientJsonFromORVServer")
                                           : std::vector<std::u16string>{};
    if (c.pwszLine == nullptr) {
      EXPECT_EQ(messages.size(), nLinesBefore);
    } else {
      ASSERT_EQ(messages.size(), nLinesBefore + 1);
      EXPECT_EQ(messages.back(), c.pwszLine);
    }
  }
}

// Server 2003 is passed twice but appears once. The set yields 2, 3, 6 in ascending order, and
// UnsupportedPlatformLine turns each code into one warning line ending in "\n".
TEST(ClientSkips, TheSetHoldsEachCodeOnceInAscendingOrder) {
  lodestow_test::ToolLogFile logFile;
  CToolLog log(u"GetClientJsonFromORVServer");
  std::set<DWORD> codes;
  for (const Os& os : {Os{0, 6, 6, 0}, Os{0, 2, 5, 2}, Os{0, 2, 5, 2}, Os{0, 3, 5, 1}})
    EXPECT_FALSE(KeepClient(*Client(os), false, &codes, log));
  EXPECT_EQ(std::vector<DWORD>(codes.begin(), codes.end()), (std::vector<DWORD>{2, 3, 6}));
  std::string lines;
  for (DWORD dwCode : codes) lines += UnsupportedPlatformLine(dwCode);
  EXPECT_EQ(lines,
            "Warning: Windows Server 2003 is not supported by ORV 8.3.\n"
            "Warning: Windows XP is not supported by ORV 8.3.\n"
            "Warning: Windows Server 2008 is not supported by ORV 8.3.\n");
}

// A status of exactly 32 takes the relay address even when it is 0. Any other status, including 32
// combined with other bits, takes the first non-zero of the from-client, stored and relay
// addresses, or 0 if all are zero.
TEST(ClientAddress, RoamingAloneTakesTheRelayAddressElseTheFirstNonZero) {
  const DWORD kFromClient = 0x0100A8C0;  // 192.168.0.1
  const DWORD kStored = 0x0A00000A;
  const DWORD kRelay = 0x04030201;
  const struct {
    const char* pszCase;
    DWORD dwStatus;
    DWORD dwFromClient, dwStored, dwRelay;
    DWORD dwExpected;
  } cases[] = {
      {"offline", 0, kFromClient, kStored, kRelay, kFromClient},
      {"roaming", 32, kFromClient, kStored, kRelay, kRelay},
      {"roaming without relay address", 32, kFromClient, kStored, 0, 0},
      {"roaming and online", 32 | 1, kFromClient, kStored, kRelay, kFromClient},
      {"roaming and disconnected", 32 | 2, 0, kStored, kRelay, kStored},
      {"online, nothing from the client", 1, 0, kStored, kRelay, kStored},
      {"only the relay address", 1, 0, 0, kRelay, kRelay},
      {"no address at all", 1, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.pszCase);
    CLIENTAGENTINFO agent;
    // Zeroing the record keeps unrelated fields from changing the choice.
    std::memset(&agent, 0, sizeof(agent));
    agent.client_status = c.dwStatus;
    agent.ip_address_from_client = c.dwFromClient;
    agent.ip_address = c.dwStored;
    agent.ip_add_from_rp_client = c.dwRelay;
    EXPECT_EQ(ClientAddress(agent), c.dwExpected);
  }
}

TEST(ClientFile, OneObjectAClientWithItsAgentAndPlatform) {
  auto windows = Client(kWindows10);
  CLIENTAGENTINFO& agent = windows->ClientRec.AgentInfo;
  SetText(agent.guid, "1B4E28BA-2FA1-11D2-883F-0016D3CCA427");
  SetWide(agent.computer_name, u"B\u00fcro-PC");
  SetWide(agent.domain_name, u"corp \"east\"");
  const BYTE version[10] = {7, 0, 4, 0, 0x10, 0x27, 0xFF, 0xFF, 9, 9};  // 7.4.10000.65535
  std::memcpy(agent.version, version, sizeof(version));
  agent.ip_address_from_client = 0x0100A8C0;
  agent.connection_time.time = SYSTEMTIME{2020, 2, 6, 29, 12, 30, 15, 500};  // a Saturday
  agent.GroupId = 65535;
  SetText(agent.macid1, "00-16-D3-CC-A4-27");
  SetText(agent.macid3, "00-16-D3-CC-A4-29");
  auto linux = Client(kLinux);
  SetText(linux->ClientRec.AgentInfo.guid, "guid-2");
  linux->ClientRec.AgentInfo.client_status = 32;
  linux->ClientRec.AgentInfo.ip_add_from_rp_client = 0x04030201;
  linux->ClientRec.AgentInfo.GroupId = 1;
  EXPECT_EQ(
      Compact(ClientArrayJson({windows.get(), linux.get()})),
      R"([{"clientGuid":"1B4E28BA-2FA1-11D2-883F-0016D3CCA427","ca":{"clty":1,"clv":"7.4.10000.65535",)"
      R"("dnm":"corp \"east\"","enm":"Büro-PC","ipfcl":"192.168.0.1","cotm":1582979415,"grp":"65535",)"
      R"("mid1":"00-16-D3-CC-A4-27","mid2":"","mid3":"00-16-D3-CC-A4-29"},"os":{"pid":0}},)"
      R"({"clientGuid":"guid-2","ca":{"clty":1,"clv":"0.0.0.0","dnm":"","enm":"","ipfcl":"1.2.3.4",)"
      R"("cotm":0,"grp":"1","mid1":"","mid2":"","mid3":""},"os":{"pid":1}}])");
}

}  // namespace
