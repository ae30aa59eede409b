// The options of "acasconf.ini", "acasadv.ini" and "avconfig.ini": every key
// missing, present without a value and set, seen through the export that
// uses it; the start-up record; the setters.
#include <cstring>
#include <functional>
#include <map>

#include "pellicor_env.h"

namespace pellicor_test {
namespace {

// Names of the three option files and of the two sections that most cases use.
const char kConf[] = "acasconf.ini";
const char kAdv[] = "acasadv.ini";
const char kAv[] = "avconfig.ini";
const char kAdm[] = "ADMIN_CONSOLE_SECTION";
const char kAdvS[] = "ADMIN_CONSOLE_ADV_SECTION";

// One key=value line and the file and section it goes into; an empty value writes the bare "key="
// form.
struct Entry {
  const char* file;
  const char* section;
  const char* key;
  std::string value;
};

// Writes the three option files from scratch with exactly these lines.
void WriteOptionFiles(const fs::path& config, const std::vector<Entry>& entries) {
  // Removes all three files first, so a file with no entries is absent rather than empty.
  for (const char* file : {kConf, kAdv, kAv}) fs::remove(config / file);
  // Grouped by file and then by section; std::map sorts both, so each section is written once
  // however many entries name it, in alphabetical order.
  std::map<std::string, std::map<std::string, std::string>> text;
  for (const Entry& e : entries) {
    text[e.file][e.section] += std::string(e.key) + "=" + e.value + "\n";
  }
  for (const auto& [file, sections] : text) {
    std::string content;
    for (const auto& [section, lines] : sections) content += "[" + section + "]\n" + lines;
    WriteText(config / file, content);
  }
}

// Builds values longer than a field: Repeat("ab", 3) gives "ababab".
std::string Repeat(const std::string& s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

using Options = AGENT_SERVER_STARTUP_OPTIONS;
using Observer = std::function<std::string()>;

// What an observer returns when the export reports failure; it is compared like any other expected
// text.
const std::string kFail = "fail";

// Every startup call starts from this record, so the table's expected 7 for an unrecognised mode
// text matches the value set here.
Options StartupBefore() {
  Options o{};
  o.dwConnectionMode = 7;  // shows a mode text that is not known
  o.dwCgiConnectionMode = 7;
  return o;
}

// Observer for one numeric field of the startup record, picked through a pointer to member and
// printed in decimal.
template <typename T>
Observer Startup(T Options::*field) {
  return [field] {
    Options o = StartupBefore();
    if (!GetAgentServerStartUpOptions(&o)) return kFail;
    return std::to_string(o.*field);
  };
}

// Reads a char text field of the record as a C string, up to its terminator.
Observer StartupText(char (Options::*field)[260]) {
  return [field] {
    Options o = StartupBefore();
    if (!GetAgentServerStartUpOptions(&o)) return kFail;
    return std::string(o.*field);
  };
}

// A certificate or key path, relative to the configuration folder.
Observer StartupPath(WCHAR (Options::*field)[MAX_PATH], const fs::path& config) {
  return [field, config] {
    Options o = StartupBefore();
    if (!GetAgentServerStartUpOptions(&o)) return kFail;
    const std::string path = Utf8(o.*field);
    const std::string prefix = config.string() + "/";
    // Strips the configuration folder prefix, so "cert.pem" comes back when the export joined the
    // value to that folder. Any other path is shown after "outside:" so that a mismatch is
    // readable.
    return path.rfind(prefix, 0) == 0 ? path.substr(prefix.size()) : "outside:" + path;
  };
}

Observer Getter(bool (*fn)(DWORD*)) {
  return [fn] {
    // Starting value that a successful call is expected to replace; on failure only kFail is
    // returned, so it is never compared.
    DWORD value = 0xDEADu;
    return fn(&value) ? std::to_string(value) : kFail;
  };
}

// Types 0, 1 and 2 each read their own pool-limit key in acasadv.ini, as the table rows show.
Observer PoolLimit(int type) {
  return [type] {
    DWORD value = 0xDEADu;
    return GetDBConnectionObjectLimit(type, &value) ? std::to_string(value) : kFail;
  };
}

// One call reads both address keys. Following the table, the wide buffer holds server_ip_address
// and the narrow one holds server_ip, and the flag picks which one is shown.
Observer ServerAddress(bool wide) {
  return [wide] {
    WCHAR w[MAX_PATH] = {};
    char n[MAX_PATH] = {};
    // Both sizes are passed in bytes here, unlike the folder and redirection getters, which take
    // characters.
    if (!GetAdmnConServerAddress(w, sizeof(w), n, sizeof(n))) return kFail;
    return wide ? Utf8(w) : std::string(n);
  };
}

Observer WebPort() {
  return [] {
    WORD port = 0xDEAD;
    BYTE https = 9;
    const bool ok = GetAdmnConWebPort(&port, &https);
    // The outputs are printed even on failure, behind "fail ", so the table shows what a failed
    // call wrote: "fail 0/9" means the port became 0 while the flag kept its starting 9.
    return (ok ? "" : "fail ") + std::to_string(port) + "/" + std::to_string(https);
  };
}

Observer VirtualFolder() {
  return [] {
    WCHAR name[MAX_PATH] = {};
    // The size is given in characters, terminator included.
    return GetWebVirtualDirectoryNameW(name, MAX_PATH) ? Utf8(name) : kFail;
  };
}

Observer CgiMode() {
  return [] {
    DWORD mode = 9;
    return GetAdmnConCGIConnectionMode(&mode) ? std::to_string(mode) : kFail;
  };
}

Observer Redirection() {
  return [] {
    WCHAR name[MAX_PATH] = {};
    WORD port = 0xDEAD;
    // The name buffer size is in characters; the port is printed before the name.
    if (!GetAdmnConRedirectionInfo(name, MAX_PATH, &port)) return kFail;
    return std::to_string(port) + " " + Utf8(name);
  };
}

Observer RedirectionEnabled() {
  // Returns a plain yes or no with no failure case, so only "on" and "off" can appear.
  return [] { return std::string(GetAdmnConIsRedirectionEnabled() ? "on" : "off"); };
}

Observer CgiCurrentPort() {
  return [] {
    WORD port = 0;
    return GetAdmnConCgiCurrentPort(&port) ? std::to_string(port) : kFail;
  };
}

// One call fills both outputs; the flag picks which one to compare.
Observer SpecialDat(bool major) {
  return [major] {
    WORD a = 0xDEAD, b = 0xDEAD;
    if (!GetAdmnConSpecialDatVersion(&a, &b)) return kFail;
    return std::to_string(major ? a : b);
  };
}

Observer Cloud(bool rp) {
  return [rp] {
    WORD a = 0xDEAD, b = 0xDEAD;
    if (!GetServerCloudStartUpOptions(&a, &b)) return kFail;
    return std::to_string(rp ? a : b);
  };
}

Observer AvSettings(bool type) {
  return [type] {
    BYTE t = 0xEE, d = 0xEE;
    if (!GetAVTypeAndDisplaySettings(&t, &d)) return kFail;
    return std::to_string(type ? t : d);
  };
}

// One table row: the key under test, how its effect is observed, and the observer's text with the
// key absent, with "key=", and with each listed value.
struct OptionCase {
  const char* file;
  const char* section;
  const char* key;
  Observer observe;
  std::string missing;                                   // seen with no line for the key
  std::string empty;                                     // seen with "key="
  std::vector<std::pair<std::string, std::string>> set;  // value -> seen
  // Lines added to every write for this row, for example a connection mode that makes the
  // certificate path it tests necessary.
  std::vector<Entry> extra = {};                         // further keys the export needs
};

class OptionTableTest : public PellicorTest {};

TEST_F(OptionTableTest, EveryKeyMissingEmptyAndSet) {
  const fs::path config = Config();
  // Keys every export reads besides the one under test.
  const std::vector<Entry> base = {
      {kConf, kAdm, "serverport", "9000"},       {kConf, kAdm, "server_ip_address", "10.0.0.1"},
      {kConf, kAdm, "server_ip", "10.0.0.2"},    {kConf, kAdm, "HTTPS_PORT", "443"},
      {kConf, kAdm, "HTTP_PORT", "80"},          {kAv, "AV_CLIENTSECTION", "avtype", "1"},
      {kAv, "AV_CLIENTSECTION", "display", "1"},
  };
  // Added to rows that set a TLS or SSL mode, because those modes fail the startup call when
  // either path is missing.
  const std::vector<Entry> certificates = {{kAdv, kAdvS, "certfilepath", "c.pem"},
                                           {kAdv, kAdvS, "keyfilepath", "k.pem"}};
  // Sections of acasadv.ini outside the main advanced one; in the cloud section an empty thread
  // count reads as 0, while a missing one gives 10.
  const char* reset = "ADMIN_CONSOLE_ADV_SECTION_RESET_VIRUS_COUNT";
  const char* cloud = "ORV_CLOUD_SETTING_SECTION";

  // clang-format off
  const OptionCase cases[] = {
      // "acasconf.ini"
      {kConf, kAdm, "serverport", Startup(&Options::wServerPort), kFail, kFail, {{"8443", "8443"}}},
      {kConf, kAdm, "cgiport", Startup(&Options::wCgiPort), "6780", "6780", {{"7000", "7000"}}},
      {kConf, kAdm, "cgiportrange", Startup(&Options::wCgiPortMax), "6790", "6790",
       {{"20", "6800"}}},
      {kConf, kAdm, "server_ip_address", ServerAddress(true), kFail, kFail,
       {{"192.168.1.5", "192.168.1.5"}}},
      {kConf, kAdm, "server_ip", ServerAddress(false), kFail, kFail,
       {{"srv.example", "srv.example"}}},
      {kConf, kAdm, "maxThrottleCnt", Getter(GetMaxAVThrottleLimit), "100", "100",
       {{"250", "250"}}},
      {kConf, kAdm, "avThrottleNoRecInterval", Getter(GetAVThrottleNoRecordTimeInterval), "1440",
       "1440", {{"60", "60"}}},
      {kConf, kAdm, "avThrottleFewRecInterval", Getter(GetAVThrottleHaveRecordTimeInterval), "15",
       "15", {{"30", "30"}}},
      {kConf, kAdm, "avThrottleOffLineClientDelInt",
       Getter(GetAVThrottleOffLineClientDeleteInterval), "24", "24", {{"48", "48"}}},
      {kConf, kAdm, "SSL_ENABLE", WebPort(), "80/0", "fail 0/9",
       {{"1", "443/1"}, {"0", "80/0"}, {"2", "443/1"}}},
      {kConf, kAdm, "HTTPS_PORT", WebPort(), "0/1", "fail 0/1", {{"8443", "8443/1"}},
       {{kConf, kAdm, "SSL_ENABLE", "1"}}},
      {kConf, kAdm, "HTTP_PORT", WebPort(), "0/0", "fail 0/0", {{"8080", "8080/0"}},
       {{kConf, kAdm, "SSL_ENABLE", "0"}}},
      {kConf, kAdm, "virtual_folder_name", VirtualFolder(), kFail, kFail, {{"orvweb", "orvweb"}}},
      // "acasadv.ini"
      {kAdv, kAdvS, "commrecvtimeout", Startup(&Options::dwCommRecvTimeout), "0", "0",
       {{"30000", "30000"}}},
      {kAdv, kAdvS, "commsendtimeout", Startup(&Options::dwCommSendTimeout), "0", "0",
       {{"20000", "20000"}}},
      {kAdv, kAdvS, "commthrdcnt", Startup(&Options::dwCommThreadCount), "5", "5", {{"9", "9"}}},
      // Kept as the server relies on it: only values above 360000 become
      // 3600000, and an empty value gives 360000.
      {kAdv, kAdvS, "cgiclientcontimeinterval", Startup(&Options::dwCgiClientConTimeInterval),
       "3600000", "360000",
       {{"400000", "3600000"},
        {"360001", "3600000"},
        {"360000", "360000"},
        {"330000", "330000"},
        {"300000", "300000"},
        {"299999", "300000"},
        {"1000", "300000"}}},
      {kAdv, kAdvS, "commqueuesize", Startup(&Options::dwCommQueueSize), "500", "0",
       {{"800", "800"}}},
      {kAdv, kAdvS, "connectionmode", Startup(&Options::dwConnectionMode), "0", "0",
       {{"CONNECTIONMODETLS", "2"},
        {"connectionmodessl", "1"},
        {"ConnectionModeNormal", "0"},
        {"bogus", "7"}},
       certificates},
      {kAdv, kAdvS, "certfilepath", StartupPath(&Options::wszCertFilePath, config), kFail, kFail,
       {{"cert.pem", "cert.pem"}},
       {{kAdv, kAdvS, "connectionmode", "connectionmodessl"}, {kAdv, kAdvS, "keyfilepath", "k"}}},
      {kAdv, kAdvS, "keyfilepath", StartupPath(&Options::wszKeyFilePath, config), kFail, kFail,
       {{"key.pem", "key.pem"}},
       {{kAdv, kAdvS, "connectionmode", "connectionmodetls"}, {kAdv, kAdvS, "certfilepath", "c"}}},
      {kAdv, kAdvS, "cspmsgsize", Startup(&Options::dwCspMsgSize), "64000", "64000",
       {{"1024", "1024"}}},
      {kAdv, kAdvS, "cgicommrecvtimeout", Startup(&Options::dwCgiCommRecvTimeout), "0", "0",
       {{"100", "100"}}},
      {kAdv, kAdvS, "cgicommsendtimeout", Startup(&Options::dwCgiCommSendTimeout), "0", "0",
       {{"200", "200"}}},
      {kAdv, kAdvS, "cgicommthrdcnt", Startup(&Options::dwCgiCommThreadCount), "5", "5",
       {{"3", "3"}}},
      {kAdv, kAdvS, "cgicommqueuesize", Startup(&Options::dwCgiCommQueueSize), "500", "500",
       {{"50", "50"}}},
      {kAdv, kAdvS, "cgiconnectionmode", Startup(&Options::dwCgiConnectionMode), "0", "0",
       {{"connectionmodetls", "2"}, {"CONNECTIONMODESSL", "1"}, {"bogus", "7"}}, certificates},
      {kAdv, kAdvS, "cgiconnectionmode", CgiMode(), "0", "0",
       {{"connectionmodetls", "2"}, {"ConnectionModeSsl", "1"}, {"bogus", "0"}}},
      {kAdv, kAdvS, "newservername", StartupText(&Options::szRedirectServerName), "", "",
       {{"backup.example", "backup.example"}, {"s\xc3\xa9rveur", "s\xc3\xa9rveur"}}},
      {kAdv, kAdvS, "newserverport", Startup(&Options::wRedirectServerPort), "0", "0",
       {{"8081", "8081"}}},
      {kAdv, kAdvS, "newserverport", Redirection(), kFail, kFail,
       {{"8081", "8081 backup"}, {"abc", "0 backup"}},
       {{kAdv, kAdvS, "newservername", "backup"}}},
      {kAdv, kAdvS, "newservername", Redirection(), kFail, kFail, {{"alt", "81 alt"}},
       {{kAdv, kAdvS, "newserverport", "81"}}},
      {kAdv, kAdvS, "redirect", RedirectionEnabled(), "off", "off",
       {{"1", "on"}, {"0", "off"}, {"yes", "off"}}},
      {kAdv, kAdvS, "clientconnectthreadcnt", Startup(&Options::dwClientConnectThreadCount), "2",
       "2", {{"0", "1"}, {"7", "7"}}},
      {kAdv, kAdvS, "queuedclientthreadcnt", Startup(&Options::dwQueuedClientThreadCount), "5",
       "5", {{"6", "6"}}},
      {kAdv, kAdvS, "reportprocessthreadcnt", Startup(&Options::dwReportProcessThreadCount), "5",
       "5", {{"8", "8"}}},
      {kAdv, kAdvS, "reportqueuesize", Startup(&Options::dwReportQueueSize), "500", "500",
       {{"900", "900"}}},
      {kAdv, kAdvS, "queuedclientthreadcntmax",
       Startup(&Options::dwQueuedClientThreadCountMax), "30", "30", {{"40", "40"}}},
      {kAdv, kAdvS, "cgicurrport", CgiCurrentPort(), kFail, kFail, {{"7001", "7001"}}},
      {kAdv, kAdvS, "uptodatehours", Getter(GetAdmnConUpToDateHours), "48", "48",
       {{"1", "5"}, {"5", "5"}, {"100", "100"}, {"240", "240"}, {"500", "240"}}},
      {kAdv, kAdvS, "specialmajor", SpecialDat(true), "0", "0", {{"3", "3"}}},
      {kAdv, kAdvS, "specialminor", SpecialDat(false), "0", "0", {{"12", "12"}}},
      {kAdv, kAdvS, "max_mysql_mirelund_cnt", PoolLimit(0), "50", "50", {{"80", "80"}}},
      {kAdv, kAdvS, "max_mysql_assetdb_cnt", PoolLimit(1), "50", "50", {{"81", "81"}}},
      {kAdv, kAdvS, "max_mysql_acreport_cnt", PoolLimit(2), "50", "50", {{"82", "82"}}},
      {kAdv, reset, "resetviruscount", Getter(GetResetVirusCountLimit), "10", "10",
       {{"25", "25"}}},
      {kAdv, cloud, "rp_task_thread_count", Cloud(true), "10", "0", {{"4", "4"}}},
      {kAdv, cloud, "cp_task_thread_count", Cloud(false), "10", "0", {{"6", "6"}}},
      // "avconfig.ini"
      {kAv, "AV_CLIENTSECTION", "avtype", AvSettings(true), kFail, kFail, {{"2", "2"}}},
      {kAv, "AV_CLIENTSECTION", "display", AvSettings(false), kFail, kFail, {{"0", "0"}}},
  };
  // clang-format on

  for (const OptionCase& c : cases) {
    SCOPED_TRACE(c.key);
    // Copies every base key except the one under test, so "missing" really has no line for it. For
    // serverport, the startup call then fails, which that row expects.
    std::vector<Entry> entries;
    for (const Entry& e : base) {
      if (std::string(e.key) != c.key) entries.push_back(e);
    }
    // Since WriteOptionFiles groups lines by file and section, the order of these extra lines
    // doesn't matter.
    entries.insert(entries.end(), c.extra.begin(), c.extra.end());

    WriteOptionFiles(config, entries);
    // First observation: the key is absent from every file.
    EXPECT_EQ(c.observe(), c.missing) << "missing";

    // Each value rewrites all files from scratch with the key appended, so the values tried one
    // after another never see each other's lines.
    auto withValue = [&](const std::string& value) {
      std::vector<Entry> all = entries;
      all.push_back({c.file, c.section, c.key, value});
      WriteOptionFiles(config, all);
      return c.observe();
    };
    // An empty string writes "key=", which several keys read differently from a missing line, for
    // example commqueuesize, where missing gives 500 and empty gives 0.
    EXPECT_EQ(withValue(""), c.empty) << "empty";
    // Here the clamps show up. cgiclientcontimeinterval turns 360001 into 3600000, keeps 360000
    // and 330000, and raises 299999 and 1000 to 300000. uptodatehours raises 1 to 5 and lowers 500
    // to 240.
    for (const auto& [value, seen] : c.set) EXPECT_EQ(withValue(value), seen) << "set " << value;
  }
}

class StartupOptionsTest : public PellicorTest {
 protected:
  void Write(const std::vector<Entry>& adv) {
    // serverport is always written because without it the startup call fails, and the tests here
    // need it to succeed.
    std::vector<Entry> entries = {{kConf, kAdm, "serverport", "9000"}};
    entries.insert(entries.end(), adv.begin(), adv.end());
    WriteOptionFiles(Config(), entries);
  }
};

TEST_F(StartupOptionsTest, WithoutTheAdvancedFileEveryValueIsItsDefault) {
  // With no advanced entries, WriteOptionFiles writes only acasconf.ini, so acasadv.ini doesn't
  // exist.
  Write({});
  Options o = StartupBefore();
  ASSERT_TRUE(GetAgentServerStartUpOptions(&o));
  EXPECT_EQ(o.wServerPort, 9000);
  EXPECT_EQ(o.wCgiPort, 6780);
  EXPECT_EQ(o.wCgiPortMax, 6790);
  EXPECT_EQ(o.dwCommQueueSize, 500u);
  EXPECT_EQ(o.dwCgiCommQueueSize, 500u);
  EXPECT_EQ(o.dwReportQueueSize, 500u);
  EXPECT_EQ(o.dwCommThreadCount, 5u);
  EXPECT_EQ(o.dwCgiCommThreadCount, 5u);
  EXPECT_EQ(o.dwQueuedClientThreadCount, 5u);
  EXPECT_EQ(o.dwReportProcessThreadCount, 5u);
  EXPECT_EQ(o.dwClientConnectThreadCount, 2u);
  EXPECT_EQ(o.dwQueuedClientThreadCountMax, 30u);
  EXPECT_EQ(o.dwCspMsgSize, 64000u);
  EXPECT_EQ(o.dwCommSendTimeout, 0u);
  EXPECT_EQ(o.dwCommRecvTimeout, 0u);
  EXPECT_EQ(o.dwCgiCommSendTimeout, 0u);
  EXPECT_EQ(o.dwCgiCommRecvTimeout, 0u);
  // A missing interval gives 3600000, although an empty one gives 360000, as the table shows.
  EXPECT_EQ(o.dwCgiClientConTimeInterval, 3600000u);
  EXPECT_EQ(o.dwConnectionMode, 0u);
  EXPECT_EQ(o.dwCgiConnectionMode, 0u);
  EXPECT_EQ(o.wRedirectServerPort, 0);
  EXPECT_STREQ(o.szRedirectServerName, "");
}

TEST_F(StartupOptionsTest, FailureLeavesTheCallersRecordAsItWas) {
  struct FailCase {
    const char* label;
    std::vector<Entry> adv;
  } cases[] = {
      {"TLS in capitals without a certificate",
       {{kAdv, kAdvS, "connectionmode", "CONNECTIONMODETLS"}, {kAdv, kAdvS, "keyfilepath", "k"}}},
      {"SSL without a key",
       {{kAdv, kAdvS, "connectionmode", "connectionmodessl"}, {kAdv, kAdvS, "certfilepath", "c"}}},
      {"CGI over TLS without a certificate",
       {{kAdv, kAdvS, "cgiconnectionmode", "connectionmodetls"}}},
      // Refused instead of cut: the path and the name must fit their fields.
      {"certificate path longer than its field",
       {{kAdv, kAdvS, "connectionmode", "connectionmodessl"},
        {kAdv, kAdvS, "certfilepath", std::string(255, 'c')},
        {kAdv, kAdvS, "keyfilepath", "k"}}},
      {"server name longer than its field in UTF-8",
       {{kAdv, kAdvS, "newservername", Repeat("\xc3\xa9", 150)}}},
  };
  for (const FailCase& c : cases) {
    SCOPED_TRACE(c.label);
    Write(c.adv);
    Options before;
    // Fills every byte, padding included, so the byte comparison below catches any write a failed
    // call made anywhere in the record.
    std::memset(&before, 0x5A, sizeof(before));
    before.wszCertFilePath[0] = u'\0';  // no paths yet: the CGI mode needs them
    before.wszKeyFilePath[0] = u'\0';
    Options o = before;
    EXPECT_FALSE(GetAgentServerStartUpOptions(&o));
    // A byte-wise comparison, because the 0x5A filler makes field-wise equality useless for
    // spotting partial writes.
    EXPECT_EQ(std::memcmp(&o, &before, sizeof(o)), 0);
  }
}

// Only the CGI side asks for TLS. The main mode stays 0, yet both paths are still read and joined
// to the configuration folder.
TEST_F(StartupOptionsTest, CgiOverTlsReadsTheCertificateForANormalServer) {
  Write({{kAdv, kAdvS, "cgiconnectionmode", "connectionmodetls"},
         {kAdv, kAdvS, "certfilepath", "cert.pem"},
         {kAdv, kAdvS, "keyfilepath", "key.pem"}});
  Options o{};
  ASSERT_TRUE(GetAgentServerStartUpOptions(&o));
  EXPECT_EQ(o.dwConnectionMode, 0u);
  EXPECT_EQ(o.dwCgiConnectionMode, 2u);
  EXPECT_EQ(Utf8(o.wszCertFilePath), Config().string() + "/cert.pem");
  EXPECT_EQ(Utf8(o.wszKeyFilePath), Config().string() + "/key.pem");
}

// With both modes normal, the path keys in the file are not read: the caller's own certificate
// text survives, and the key path stays as zeroed by o{}.
TEST_F(StartupOptionsTest, PathsStayAsPassedWhenNoModeNeedsThem) {
  Write({{kAdv, kAdvS, "certfilepath", "cert.pem"}, {kAdv, kAdvS, "keyfilepath", "key.pem"}});
  Options o{};
  const std::u16string mine = u"caller's own";
  std::copy(mine.begin(), mine.end(), o.wszCertFilePath);
  ASSERT_TRUE(GetAgentServerStartUpOptions(&o));
  EXPECT_EQ(o.wszCertFilePath, mine);
  EXPECT_EQ(o.wszKeyFilePath[0], u'\0');
}

TEST_F(StartupOptionsTest, NullRecordOrNoConfigurationFolderFails) {
  Write({});
  // A null record fails before any file is read.
  EXPECT_FALSE(GetAgentServerStartUpOptions(nullptr));
  // An empty root path value leaves no configuration folder to read from.
  SetRootValue(u"");
  Options o{};
  EXPECT_FALSE(GetAgentServerStartUpOptions(&o));
}

class OptionExportsTest : public PellicorTest {};

// Pool types outside 0 to 2 read back the default 50 without failing, and setting them is refused.
TEST_F(OptionExportsTest, UnknownPoolTypeGivesTheDefaultAndCannotBeSet) {
  WriteOptionFiles(Config(), {{kAdv, kAdvS, "max_mysql_mirelund_cnt", "12"}});
  DWORD limit = 0;
  EXPECT_TRUE(GetDBConnectionObjectLimit(7, &limit));
  EXPECT_EQ(limit, 50u);
  EXPECT_TRUE(GetDBConnectionObjectLimit(-1, &limit));
  EXPECT_EQ(limit, 50u);
  EXPECT_FALSE(SetDBConnectionObjectLimit(3, 10));
  EXPECT_FALSE(SetDBConnectionObjectLimit(-1, 10));
  // Type 0 still reads its own value 12, so the unknown types neither read nor overwrote that key.
  EXPECT_TRUE(GetDBConnectionObjectLimit(0, &limit));
  EXPECT_EQ(limit, 12u);
}

TEST_F(OptionExportsTest, SettersWriteWhatTheGettersRead) {
  ASSERT_TRUE(SetAdmnConCgiCurrentPort(65535));
  ASSERT_TRUE(SetAdmnConSpecialDatVersion(4, 17));
  // A value far above the other limits is stored and written as given, within DWORD range.
  ASSERT_TRUE(SetDBConnectionObjectLimit(2, 4000000000u));
  // Besides the name and the port, this setter also turns redirection on, as the redirect=1 line
  // below shows.
  ASSERT_TRUE(SetAdmnConRedirectionInfo(u"backup.example", 6790));

  WORD port = 0, major = 0, minor = 0;
  EXPECT_TRUE(GetAdmnConCgiCurrentPort(&port));
  EXPECT_EQ(port, 65535);
  EXPECT_TRUE(GetAdmnConSpecialDatVersion(&major, &minor));
  EXPECT_EQ(major, 4);
  EXPECT_EQ(minor, 17);
  EXPECT_TRUE(GetAdmnConIsRedirectionEnabled());
  WCHAR name[MAX_PATH] = {};
  EXPECT_TRUE(GetAdmnConRedirectionInfo(name, MAX_PATH, &port));
  EXPECT_EQ(Utf8(name), "backup.example");
  EXPECT_EQ(port, 6790);
  const std::string adv = ReadText(Config() / "acasadv.ini");
  EXPECT_NE(adv.find("cgicurrport=65535"), std::string::npos) << adv;
  EXPECT_NE(adv.find("max_mysql_acreport_cnt=4000000000"), std::string::npos) << adv;
  EXPECT_NE(adv.find("redirect=1"), std::string::npos) << adv;
}

// The writes happen in order: port first, then name, then the redirect flag. The name write fails,
// so the port is already changed while the name and the flag keep their old values.
TEST_F(OptionExportsTest, RedirectionSetterStopsAtTheFirstFailedWrite) {
  WriteOptionFiles(Config(), {{kAdv, kAdvS, "newservername", "old"},
                              {kAdv, kAdvS, "newserverport", "1"},
                              {kAdv, kAdvS, "redirect", "0"}});
  // A line break can't be written into the file: the second write fails.
  EXPECT_FALSE(SetAdmnConRedirectionInfo(u"bad\nname", 8080));
  const std::string adv = ReadText(Config() / "acasadv.ini");
  EXPECT_NE(adv.find("newserverport=8080"), std::string::npos) << adv;
  EXPECT_NE(adv.find("newservername=old"), std::string::npos) << adv;
  EXPECT_NE(adv.find("redirect=0"), std::string::npos) << adv;
  // The flag was never written, so redirection stays off even though the port changed.
  EXPECT_FALSE(GetAdmnConIsRedirectionEnabled());
}

TEST_F(OptionExportsTest, SettersFailWhenTheFileCannotBeWritten) {
  // A folder in place of the file makes every write fail, and each setter reports it.
  fs::create_directories(Config() / "acasadv.ini");  // a folder where the file belongs
  EXPECT_FALSE(SetAdmnConCgiCurrentPort(1));
  EXPECT_FALSE(SetAdmnConSpecialDatVersion(1, 2));
  EXPECT_FALSE(SetDBConnectionObjectLimit(0, 5));
  EXPECT_FALSE(SetAdmnConRedirectionInfo(u"x", 1));
  // A null name fails as well.
  EXPECT_FALSE(SetAdmnConRedirectionInfo(nullptr, 1));
}

TEST_F(OptionExportsTest, RedirectionInfoRefusesANameThatDoesNotFit) {
  WriteOptionFiles(Config(),
                   {{kAdv, kAdvS, "newservername", "abcd"}, {kAdv, kAdvS, "newserverport", "5"}});
  WCHAR name[5] = {u'#', u'#', u'#', u'#', u'#'};
  WORD port = 77;
  // "abcd" needs 5 characters with its terminator, so a size of 4 is refused, leaving the port and
  // the character past the given size untouched.
  EXPECT_FALSE(GetAdmnConRedirectionInfo(name, 4, &port));
  EXPECT_EQ(port, 77);
  EXPECT_EQ(name[4], u'#');
  EXPECT_TRUE(GetAdmnConRedirectionInfo(name, 5, &port));
  EXPECT_EQ(Utf8(name), "abcd");
  // A size of 0 is refused even though the same name fitted a moment earlier.
  EXPECT_FALSE(GetAdmnConRedirectionInfo(name, 0, &port));
}

TEST_F(OptionExportsTest, ServerAddressCopiesStayWithinTheGivenSizes) {
  WriteOptionFiles(Config(), {{kConf, kAdm, "server_ip_address", "10.1.2.3"},
                              {kConf, kAdm, "server_ip", "10.4.5.6"}});
  WCHAR wide[9];
  char narrow[9];
  // "10.1.2.3" needs 9 units with its terminator.
  EXPECT_FALSE(GetAdmnConServerAddress(wide, 8 * sizeof(WCHAR), narrow, sizeof(narrow)));
  EXPECT_FALSE(GetAdmnConServerAddress(wide, sizeof(wide), narrow, 8));
  EXPECT_FALSE(GetAdmnConServerAddress(wide, 0, narrow, sizeof(narrow)));
  ASSERT_TRUE(GetAdmnConServerAddress(wide, sizeof(wide), narrow, sizeof(narrow)));
  EXPECT_EQ(Utf8(wide), "10.1.2.3");
  EXPECT_STREQ(narrow, "10.4.5.6");
}

TEST_F(OptionExportsTest, VirtualFolderNameThatDoesNotFitIsRefused) {
  WriteOptionFiles(Config(), {{kConf, kAdm, "virtual_folder_name", "orvweb"}});
  WCHAR name[7];
  // "orvweb" needs 7 characters with its terminator. Six is refused, and the buffer is left empty
  // rather than holding a cut name.
  EXPECT_FALSE(GetWebVirtualDirectoryNameW(name, 6));
  EXPECT_EQ(name[0], u'\0');
  EXPECT_FALSE(GetWebVirtualDirectoryNameW(name, 1));
  EXPECT_TRUE(GetWebVirtualDirectoryNameW(name, 7));
  EXPECT_EQ(Utf8(name), "orvweb");
}

TEST_F(OptionExportsTest, NullOutputsAndMissingConfigurationFolderFail) {
  DWORD d = 0;
  WORD w = 0;
  BYTE b = 0;
  EXPECT_FALSE(GetAdmnConCgiCurrentPort(nullptr));
  EXPECT_FALSE(GetAdmnConUpToDateHours(nullptr));
  EXPECT_FALSE(GetAdmnConCGIConnectionMode(nullptr));
  EXPECT_FALSE(GetResetVirusCountLimit(nullptr));
  // For getters with two outputs, a single null output fails the whole call.
  EXPECT_FALSE(GetAdmnConSpecialDatVersion(&w, nullptr));
  EXPECT_FALSE(GetAVTypeAndDisplaySettings(&b, nullptr));
  EXPECT_FALSE(GetServerCloudStartUpOptions(nullptr, &w));
  EXPECT_FALSE(GetDBConnectionObjectLimit(0, nullptr));
  EXPECT_FALSE(GetMaxAVThrottleLimit(nullptr));
  EXPECT_FALSE(GetAdmnConWebPort(nullptr, &b));

  // With an empty root path value, both reading and writing options fail, since no configuration
  // folder can be found.
  SetRootValue(u"");
  EXPECT_FALSE(GetAdmnConUpToDateHours(&d));
  EXPECT_FALSE(GetDBConnectionObjectLimit(0, &d));
  EXPECT_FALSE(SetAdmnConCgiCurrentPort(1));
  EXPECT_FALSE(GetAdmnConWebPort(&w, &b));
}

}  // namespace
}  // namespace pellicor_test
