// lodestow_seed: lays down a server installation and fills it through the
// libraries' exports, for the export tool's demo, end-to-end tests and
// benchmark.
//
//   lodestow_seed install DIR LIBDIR   DIR/registry.ini naming the root
//                                      DIR/server, DIR/modules/ver.cnf (7.4),
//                                      the root's "config" folder with the
//                                      settings tables of "rizuvu.db" (through
//                                      lodestow_schema beside this program),
//                                      "dorwin.dll" and links to LIBDIR's
//                                      libmirelund.so and libhestoril.so and
//                                      to the versioned names of the
//                                      libraries they need
//   lodestow_seed install DIR LIBDIR SCHEMA  the same with a copy of SCHEMA, a
//                                      file lodestow_schema made before, as
//                                      "rizuvu.db" (tests that install many
//                                      times make the tables once)
//   lodestow_seed seed [--server-dlp] CNF POLICIES GROUPS [CLIENTS [FIRSTPOLICY FIRSTCLIENT]]
//                                      with ORV_REGISTRY_FILE and ORV_MODULE_DIR
//                                      naming that installation: the MariaDB
//                                      database of CNF (key=value lines: host,
//                                      port, user, password, database) as the
//                                      server's, then every settings section of
//                                      the default policy (which new policies
//                                      copy), the policies, groups, clients
//                                      (default 2), one entry in each catalogue,
//                                      web-console users and the notification
//                                      settings; policies and clients are
//                                      numbered after FIRSTPOLICY and
//                                      FIRSTCLIENT (default 0), so a second
//                                      seeding can add more; --server-dlp
//                                      adds DLP catalogues of a server's size
//                                      (server_dlp.h) with about half of each
//                                      list selected in the default policy
//   lodestow_seed policy CNF NAME      one more policy named NAME (UTF-8)
//   lodestow_seed narrow CNF           a device and a dictionary whose narrow
//                                      texts hold bytes that are not UTF-8
#include <platform/text.h>
#include <platform/win32.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "acadmnst/admin_store.h"
#include "clientdb/clientdb.h"
#include "grppol/grppol.h"
#include "msqlpool/msqlpool.h"
#include "orv_test_env.h"
#include "policy_sections.h"
#include "server_dlp.h"
#include "polsett/devices/devices.h"
#include "polsett/dlp/dlp_admnsett.h"
#include "polsett/polsett.h"

namespace {

namespace fs = std::filesystem;

bool Fail(const char* pszWhat, DWORD dwError) {
  std::fprintf(stderr, "lodestow_seed: %s failed (error %u)\n", pszWhat,
               static_cast<unsigned>(dwError));
  return false;
}

void SetWide(WCHAR* pField, size_t cchField, const std::u16string& text) {
  std::memset(pField, 0, cchField * sizeof(WCHAR));
  std::memcpy(pField, text.data(), std::min(text.size(), cchField - 1) * sizeof(WCHAR));
}

template <size_t N>
void SetText(char (&field)[N], const std::string& text) {
  std::memset(field, 0, N);
  std::memcpy(field, text.data(), std::min(text.size(), N - 1));
}

// The settings tables, made by the schema program beside this one.
bool CreateSettingsTables(const fs::path& database) {
  const std::string program = (fs::read_symlink("/proc/self/exe").parent_path() /
                               "lodestow_schema").string();
  const std::string file = database.string();
  char* const argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(file.c_str()),
                        nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv, environ) != 0)
    return Fail("starting lodestow_schema", 0);
  int nStatus = 0;
  if (waitpid(pid, &nStatus, 0) != pid || !WIFEXITED(nStatus) || WEXITSTATUS(nStatus) != 0)
    return Fail("lodestow_schema", static_cast<DWORD>(nStatus));
  return true;
}

// A link in the root folder to a file of the library folder.
bool LinkIntoRoot(const fs::path& root, const fs::path& libDir, const std::string& name) {
  std::error_code ec;
  fs::remove(root / name, ec);
  fs::create_symlink(fs::absolute(libDir / name), root / name, ec);
  return !ec || Fail(name.c_str(), static_cast<DWORD>(ec.value()));
}

// The root folder's libraries are the very files the programs load. Beside
// them go the versioned names (the SONAMEs, which each "lib<name>.so" links
// to) of the libraries they need: the dynamic loader looks for those in the
// folder a library was loaded through, the root, not in the folder its link
// leads to.
bool LinkRootLibraries(const fs::path& root, const fs::path& libDir) {
  for (const char* name : {"libmirelund.so", "libhestoril.so"})
    if (!LinkIntoRoot(root, libDir, name)) return false;
  for (const char* name : {"liborvplatform.so", "libsandrel.so", "libtobrane.so",
                           "libpellicor.so", "libmirelund.so"}) {
    std::error_code ec;
    const fs::path soname = fs::read_symlink(libDir / name, ec).filename();
    if (ec) return Fail(name, static_cast<DWORD>(ec.value()));
    if (!LinkIntoRoot(root, libDir, soname.string())) return false;
  }
  return true;
}

// The settings tables made anew, or copied from a file made before.
bool PutSettingsTables(const fs::path& database, const char* pszSchema) {
  if (pszSchema == nullptr) return CreateSettingsTables(database);
  std::error_code ec;
  fs::copy_file(pszSchema, database, fs::copy_options::overwrite_existing, ec);
  return !ec || Fail("copying the settings tables", static_cast<DWORD>(ec.value()));
}

bool Install(const fs::path& dir, const fs::path& libDir, const char* pszSchema) {
  const fs::path root = dir / "server";
  std::error_code ec;
  fs::create_directories(root / "config", ec);
  fs::create_directories(dir / "modules", ec);
  if (ec) return Fail("creating the folders", 0);
  if (!PutSettingsTables(root / "config" / "rizuvu.db", pszSchema)) return false;
  orvtest::WriteBytes(dir / "modules" / "ver.cnf", orvtest::VersionFile(7, 4));
  orvtest::WriteText(root / "dorwin.dll", "ORV-STRINGTABLE 1\n3038 Root\n3039 Default\n");
  orvtest::WriteText(dir / "registry.ini",
                     "[HKEY_LOCAL_MACHINE|SOFTWARE|Microsoft|Windows|CurrentVersion|App "
                     "Paths|gantrel704.exe]\nPath=" + root.string() + "\n");
  return LinkRootLibraries(root, libDir);
}

std::map<std::string, std::string> ReadSettings(const char* pszFile) {
  std::map<std::string, std::string> values;
  std::ifstream in(pszFile);
  for (std::string line; std::getline(in, line);) {
    const size_t eq = line.find('=');
    if (eq != std::string::npos) values[line.substr(0, eq)] = line.substr(eq + 1);
  }
  return values;
}

#pragma pack(push, 1)
// The caller's view of the connection settings record (its constructor is
// the library's own, not exported).
struct SettingsRecord {
  DWORD port;
  char user[100];
  char password[100];
  char server[260];
  BYTE reserved[520];
  char database[100];
};
#pragma pack(pop)
static_assert(sizeof(SettingsRecord) == sizeof(MYSQL_SETTINGS), "settings record");

bool UseDatabase(const char* pszFile) {
  std::map<std::string, std::string> values = ReadSettings(pszFile);
  SettingsRecord settings = {};
  settings.port = static_cast<DWORD>(std::strtoul(values["port"].c_str(), nullptr, 10));
  SetText(settings.user, values["user"]);
  SetText(settings.password, values["password"]);
  SetText(settings.server, values["host"]);
  SetText(settings.database, values["database"]);
  DWORD dwError = 0;
  return DBSetMySqlSettings(reinterpret_cast<MYSQL_SETTINGS*>(&settings), &dwError) ||
         Fail("DBSetMySqlSettings", dwError);
}

// Policies "Policy 1" and on; the second is named with a slash, which no
// file name can hold. Gives their ids.
bool AddPolicies(int nPolicies, int nFirst, std::vector<WORD>* pvtIds) {
  for (int i = nFirst + 1; i <= nFirst + nPolicies; ++i) {
    ACPOLICY policy;
    std::memset(&policy, 0, sizeof(policy));
    DWORD dwError = 0;
    if (!DBGetNewPolicyId(&policy.PolicyId, &dwError)) return Fail("DBGetNewPolicyId", dwError);
    const std::string name = i == 2 ? "Sales/EU" : "Policy " + std::to_string(i);
    SetWide(policy.PolicyName, 256, std::u16string(name.begin(), name.end()));
    SetWide(policy.PolicyDescription, 260, u"Seeded for the export");
    if (!DBInsertPolicy(&policy, 1, &dwError)) return Fail("DBInsertPolicy", dwError);
    pvtIds->push_back(policy.PolicyId);
  }
  return true;
}

// Groups under the default group, each with one of the policies.
bool AddGroups(int nGroups, const std::vector<WORD>& vtPolicies) {
  for (int i = 1; i <= nGroups; ++i) {
    ACGROUP_INFO group;
    std::memset(&group, 0, sizeof(group));
    DWORD dwError = 0;
    if (!DBGetNewGroupId(&group.GroupID, &dwError)) return Fail("DBGetNewGroupId", dwError);
    group.ParentID = 1;
    group.PolicyID = vtPolicies.empty() ? 1 : vtPolicies[i % vtPolicies.size()];
    const std::string name = "Group " + std::to_string(i);
    SetWide(group.GroupName, 256, std::u16string(name.begin(), name.end()));
    if (!DBInsertGroup(&group, &dwError)) return Fail("DBInsertGroup", dwError);
  }
  return true;
}

// Windows 10 clients, every fourth a Linux client, spread over the groups
// (the default group 1 and the seeded ones after it).
bool AddClients(int nClients, int nGroups, int nFirst) {
  std::unique_ptr<CLIENTTABLEREC> client(new CLIENTTABLEREC);
  for (int i = nFirst + 1; i <= nFirst + nClients; ++i) {
    std::memset(client.get(), 0, sizeof(CLIENTTABLEREC));
    CLIENTAGENTINFO& agent = client->AgentInfo;
    char szGuid[40];
    std::snprintf(szGuid, sizeof(szGuid), "{00000000-0000-4000-8000-%012d}", i);
    SetText(agent.guid, szGuid);
    const std::string name = "PC-" + std::to_string(i);
    SetWide(agent.computer_name, 260, std::u16string(name.begin(), name.end()));
    SetWide(agent.domain_name, 260, u"CORP");
    agent.ip_address_from_client = 0x0000A8C0u | static_cast<DWORD>(i % 65536) << 16;
    agent.client_status = 1;
    agent.connection_time.time = SYSTEMTIME{2024, 5, 5, 17, 10, 15, 30, 0};
    agent.GroupId = static_cast<WORD>(1 + i % (nGroups + 1));
    const BYTE version[10] = {7, 0, 4, 0, 1, 0, 0, 0, 0, 0};
    std::memcpy(agent.version, version, sizeof(version));
    SetText(agent.macid1, "00-16-D3-CC-A4-27");
    CLIENTOSINFO& os = client->OSInfo;
    os.OsPlatform = i % 4 == 0 ? 1 : 0;
    os.OsID = os.OsPlatform == 0 ? 10 : 0;
    const DWORD version10[2] = {10, 0};
    std::memcpy(os.VersionStruct, version10, sizeof(version10));
    DWORD dwError = 0;
    // A second seeding finds its clients there (10).
    if (!DBInsertClientRecord(client.get(), &dwError) && dwError != 10)
      return Fail("DBInsertClientRecord", dwError);
  }
  return true;
}

// One device of the global catalogue (a USB drive of an authenticated
// vendor); a second seeding finds it there.
bool AddDevice(const std::string& serial, const std::string& name, const std::string& vendor) {
  std::vector<DC_GLOBAL_DEVICE_INFO> devices(1);
  DC_GLOBAL_DEVICE_INFO& device = devices[0];
  SetText(device.SerialNo, serial);
  SetText(device.DeviceName, name);
  SetText(device.VendorName, vendor);
  device.AuthenticationStatus = 1;
  device.DevTypeId = 1;
  device.VendorId = 0x0781;
  device.ProductId = 0x5581;
  DWORD dwError = 0;
  // 10 and 17: a second seeding finds the device there.
  return AddDeviceInfo(&devices, &dwError) || dwError == 10 || dwError == 17 ||
         Fail("AddDeviceInfo", dwError);
}

// One device, one custom application with a signature and one application
// of the DLP white list; a second seeding finds them there.
bool AddCatalogueEntries() {
  if (!AddDevice("SN-0001", "Backup drive", "Acme")) return false;
  DWORD dwError = 0;

  CUSTOMIZED_APPLICATION app;
  app.CategoryId = 2;
  app.SubCategoryId = 7;
  app.dwAppType = 2;
  SetWide(app.ApplicationName, 50, u"Notes");
  SetWide(app.wszProcessName, 1024, u"notes.exe");
  SetWide(app.Description, 1025, u"Seeded for the export");
  CUSTOM_APP_SIGNATURE signature;
  signature.Signature[0] = 0x40;  // a file size of 64 bytes
  signature.Signature[36] = 2;
  SetWide(reinterpret_cast<WCHAR*>(signature.Version), 50, u"notes.exe");
  app.vtSignatures.push_back(signature);
  if (!DBAddCustomApplication(&app, &dwError) && dwError != 10)
    return Fail("DBAddCustomApplication", dwError);

  DLP_ADMNSETT_REQUEST request{};
  request.DlpListType = DLP_ADMNSETT_TYPE_APP_WHITE_LIST;
  request.DlpOperation = DLP_ADMNSETT_OPERATION_ADD_DATA;
  SetText(request.AppWhiteList.ApplicationId, "com.example.notes");
  SetText(request.AppWhiteList.Application, "notes.exe");
  SetText(request.AppWhiteList.ApplicationName, "Notes");
  if (!DBDlpSetAdmnSettData(&request, &dwError) && dwError != 10)
    return Fail("DBDlpSetAdmnSettData", dwError);
  return true;
}

bool AddDictionary() {
  DLP_DICTIONARY_INFO dictionary;
  dictionary.DictionaryName = "Finance";
  dictionary.Keywords = "invoice\ncredit card\n\nIBAN";
  dictionary.KeywordCount = 3;
  dictionary.Description = "Money words";
  DWORD dwError = 0;
  // A second seeding of the same installation finds it there (10).
  return DlpAddDictionary(&dictionary, &dwError) || dwError == 10 ||
         Fail("DlpAddDictionary", dwError);
}

WEBCON_USER_INFO User(const std::u16string& name, BYTE byType, BYTE byStatus) {
  WEBCON_USER_INFO user;
  std::memset(&user, 0, sizeof(user));
  SetWide(user.Username, 100, name);
  SetWide(user.Password, 100, u"Secret-1");
  user.UserType = byType;
  user.UserStatus = byStatus;
  SetText(user.EmailId, "user@example.org");
  return user;
}

bool AddAdminSettings() {
  std::vector<WEBCON_USER_INFO> users = {User(u"admin", 0, 1), User(u"Doe, Jane", 1, 1),
                                         User(u"viewer", 3, 2), User(u"gone", 1, 0)};
  DWORD dwError = 0;
  if (!DBSetACAdminSetting(HESTORIL_MODULE_ID_WEBCON_USERS, nullptr, &users, 0, &dwError))
    return Fail("DBSetACAdminSetting(users)", dwError);
  std::vector<EVTNOTIF_DB_INFO> events;
  for (const auto& [dwCategory, wEvent] :
       std::vector<std::pair<DWORD, WORD>>{{1, 7}, {1, 8}, {5, 4}, {5, 13}, {9, 3}}) {
    EVTNOTIF_DB_INFO event{};
    event.CategoryID = dwCategory;
    event.EventID = wEvent;
    events.push_back(event);
  }
  if (!DBSetACAdminSetting(HESTORIL_MODULE_ID_EVT_NOTIF_DB, nullptr, &events, 0, &dwError))
    return Fail("DBSetACAdminSetting(events)", dwError);
  EVTNOTIF_SETTINGS settings{};
  settings.PartsMask = 7;
  settings.EvtNotifEnabled = 1;
  EVTNOTIF_CFG_INFO cfg{};
  cfg.EventID = 7;
  cfg.NotifyType = 3;
  settings.vtEvtNotifCfg = {cfg};
  HESTORIL_MAIL_ID mail{};
  SetText(mail.szMailId, "ops@example.org");
  settings.vtEmailContacts = {mail};
  settings.InfectionCount = 10;
  settings.ClientCount = 5;
  settings.TimeLimit = 60;
  if (!DBSetACAdminSetting(HESTORIL_MODULE_ID_EVT_NOTIF_SETTINGS, nullptr, &settings, 7, &dwError))
    return Fail("DBSetACAdminSetting(notification)", dwError);
  return true;
}

struct SeedCounts {
  int nPolicies, nGroups, nClients;
  int nFirstPolicy, nFirstClient;  // the numbers before the first added
  bool bServerDlp;
};

// Before the policies, which copy the default policy's selection.
bool AddServerDlp(const SeedCounts& c) {
  return !c.bServerDlp || (lodestow_test::LayDownServerDlp() && lodestow_test::SelectServerDlp(1));
}

bool Seed(const char* pszSettings, const SeedCounts& c) {
  const int nPolicies = c.nPolicies, nGroups = c.nGroups, nClients = c.nClients;
  std::vector<WORD> vtPolicies;
  if (!UseDatabase(pszSettings) || !lodestow_test::WriteEverySection(1) || !AddServerDlp(c) ||
      !AddPolicies(nPolicies, c.nFirstPolicy, &vtPolicies) || !AddGroups(nGroups, vtPolicies) ||
      !AddClients(nClients, nGroups, c.nFirstClient) || !AddCatalogueEntries() || !AddDictionary() ||
      !AddAdminSettings())
    return false;
  std::printf(
      "seeded %d policies, %d groups, %d clients, 1 device, 1 custom application, 1 DLP "
      "application, 1 dictionary, 4 web-console users%s\n",
      nPolicies, nGroups, nClients, c.bServerDlp ? ", server-size DLP catalogues" : "");
  return true;
}

bool AddNamedPolicy(const char* pszSettings, const std::string& name) {
  if (!UseDatabase(pszSettings)) return false;
  ACPOLICY policy;
  std::memset(&policy, 0, sizeof(policy));
  DWORD dwError = 0;
  if (!DBGetNewPolicyId(&policy.PolicyId, &dwError)) return Fail("DBGetNewPolicyId", dwError);
  SetWide(policy.PolicyName, 256, plat::ToU16(name));
  return DBInsertPolicy(&policy, 1, &dwError) || Fail("DBInsertPolicy", dwError);
}

// Latin-1 bytes and a character cut in half, as an older console stored them.
bool AddNarrowTexts(const char* pszSettings) {
  if (!UseDatabase(pszSettings) ||
      !AddDevice("SN-\xFF\xFE", "USB-Stick M\xFCller \xE2\x82", "Acme \xC0\xAF"))
    return false;
  DWORD dwError = 0;
  DLP_DICTIONARY_INFO dictionary;
  dictionary.DictionaryName = "Kunden \xE4\xF6\xFC";
  dictionary.Keywords = "Stra\xDF" "e\nK\xC3\xB6ln\n\xED\xA0\x80";
  dictionary.KeywordCount = 3;
  dictionary.Description = "Gr\xFC\xDF" "e";
  return DlpAddDictionary(&dictionary, &dwError) || dwError == 10 ||
         Fail("DlpAddDictionary", dwError);
}

}  // namespace

int main(int argc, char** argv) {
  if ((argc == 4 || argc == 5) && std::strcmp(argv[1], "install") == 0)
    return Install(argv[2], argv[3], argc == 5 ? argv[4] : nullptr) ? 0 : 1;
  if (argc > 2 && std::strcmp(argv[1], "seed") == 0) {
    const bool bServerDlp = std::strcmp(argv[2], "--server-dlp") == 0;
    char** args = argv + (bServerDlp ? 1 : 0);  // args[2] is the connection file
    const int nArgs = argc - (bServerDlp ? 1 : 0);
    const auto arg = [&](int i, int nDefault) { return nArgs > i ? std::atoi(args[i]) : nDefault; };
    if (nArgs == 5 || nArgs == 6 || nArgs == 8)
      return Seed(args[2], {arg(3, 0), arg(4, 0), arg(5, 2), arg(6, 0), arg(7, 0), bServerDlp})
                 ? 0
                 : 1;
  }
  if (argc == 4 && std::strcmp(argv[1], "policy") == 0) return AddNamedPolicy(argv[2], argv[3]) ? 0 : 1;
  if (argc == 3 && std::strcmp(argv[1], "narrow") == 0) return AddNarrowTexts(argv[2]) ? 0 : 1;
  std::fprintf(stderr,
               "usage: lodestow_seed install DIR LIBDIR [SCHEMA]\n"
               "       lodestow_seed seed [--server-dlp] CONNECTION_FILE POLICIES GROUPS [CLIENTS "
               "[FIRSTPOLICY FIRSTCLIENT]]\n"
               "       lodestow_seed policy CONNECTION_FILE NAME\n"
               "       lodestow_seed narrow CONNECTION_FILE\n");
  return 2;
}
