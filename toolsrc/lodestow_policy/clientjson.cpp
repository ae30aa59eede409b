/*
 * Builds the endpoints' text: the client functions are found through CRootLibrary, every client
 * below root group 0 is read, KeepClient filters the clients, and the kept ones are written as a
 * JSON array while a progress line counts them. ClientArray owns the library's array and releases
 * it through the library's own function. Filtering drops clients with type bit 4, Mac clients
 * unless enable_mac is nonzero, and the Windows platforms of kWindowsSkips. The codes of those
 * platforms gather in *pUnsupported for UnsupportedPlatformLine, while *pdwError stays 1 until the
 * whole step succeeds.
 */
#include "lodestow_policy/clientjson.h"

#include <common/timeconv.h>
#include <platform/profile.h>

#include <cstdio>
#include <cstring>

#include "clientdb/clientdb.h"
#include "lodestow_policy/console.h"
#include "lodestow_policy/jsonfields.h"
#include "lodestow_policy/listtext.h"
#include "lodestow_policy/rootlib.h"

namespace {

// Matches the call below, which passes 0, the root group, the out array, the count, the byte 1 and
// the error code.
typedef bool(WINAPI* PfnGetClients)(DWORD, const void*, CLIENTTABLEREC_EX**, DWORD*, BYTE,
                                    DWORD*);
typedef bool(WINAPI* PfnFreeClients)(CLIENTTABLEREC_EX**);

// A bit of client_type: a client that has it is dropped before its platform is checked.
const DWORD kClientTypeNotExported = 4;
// Status bits that ClientAddress tests to choose between the client's own address and the relay's.
const DWORD kStatusOnline = 1;
const DWORD kStatusDisconnected = 2;
const DWORD kStatusRoaming = 32;
// OsPlatform values; any other platform is kept. The value itself is written as "pid".
const WORD kPlatformWindows = 0;
const WORD kPlatformMac = 2;
// The library's code for a server without endpoints.
const DWORD kNoRecords = 11;

// Where the version record (an OSVERSIONINFOEXW without its size member)
// keeps the major and minor version.
const size_t kMajorVersionOffset = 0;
const size_t kMinorVersionOffset = 4;

// Reads four little-endian bytes: 06 00 00 00 at the major offset gives 6.
DWORD VersionNumber(const CLIENTOSINFO& os, size_t nOffset) {
  const BYTE* p = os.VersionStruct + nOffset;
  return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}

struct WindowsSkip {
  WORD wOsId;
  DWORD dwCode;
  const char16_t* pwszLine;
};

// Each code is collected into a set, so the caller warns once per platform however many clients it
// skips.
const WindowsSkip kWindowsSkips[] = {
    {1, UNSUPPORTED_SERVER_2000, u"Skipping Server 2000 client"},
    {2, UNSUPPORTED_SERVER_2003, u"Skipping Server 2003 client"},
    {3, UNSUPPORTED_XP, u"Skipping xp client"},
    {4, UNSUPPORTED_VISTA, u"Skipping vista client"},
    {6, UNSUPPORTED_SERVER_2008, u"Skipping Server 2008 client"},
};

// The Windows platform a client cannot leave, or null.
const WindowsSkip* UnsupportedWindows(const CLIENTOSINFO& os) {
  // Ids in the table are distinct, so the first match is the only one.
  for (const WindowsSkip& skip : kWindowsSkips) {
    if (skip.wOsId != os.OsID) continue;
    // OsID 6 covers Vista's server and Windows 7's: only 6.0 is left out.
    if (skip.dwCode == UNSUPPORTED_SERVER_2008 &&
        (VersionNumber(os, kMajorVersionOffset) != 6 ||
         VersionNumber(os, kMinorVersionOffset) != 0))
      return nullptr;
    return &skip;
  }
  return nullptr;
}

std::string Dotted(unsigned a, unsigned b, unsigned c, unsigned d) {
  char szText[64];
  // Four unsigned values of at most 10 digits each, plus three dots, fit in 64 bytes.
  std::snprintf(szText, sizeof(szText), "%u.%u.%u.%u", a, b, c, d);
  return szText;
}

std::string AddressText(DWORD dwAddress) {
  return Dotted(dwAddress & 0xFF, (dwAddress >> 8) & 0xFF, (dwAddress >> 16) & 0xFF,
                (dwAddress >> 24) & 0xFF);
}

// The first four 16-bit little-endian parts of the agent version.
std::string VersionText(const BYTE (&version)[10]) {
  unsigned parts[4];
  // Each part is two bytes, low first: 06 00 01 00 gives 6 and 1. Bytes 8 and 9 are not read.
  for (int i = 0; i < 4; ++i) parts[i] = version[2 * i] | version[2 * i + 1] << 8;
  return Dotted(parts[0], parts[1], parts[2], parts[3]);
}

void WriteClient(CJsonOut& out, JsonWriter& writer, const CLIENTTABLEREC_EX& client) {
  const CLIENTAGENTINFO& agent = client.ClientRec.AgentInfo;
  out.BeginObject();
  out.Text("clientGuid", agent.guid);
  out.BeginObject("ca");
  // "clty" is 1 for every client.
  out.Number("clty", 1);
  out.Text("clv", VersionText(agent.version));
  out.Wide("dnm", agent.domain_name, 260);
  out.Wide("enm", agent.computer_name, 260);
  out.Text("ipfcl", AddressText(ClientAddress(agent)));
  SYSTEMTIME connected;
  // The stored time is copied byte for byte into a SYSTEMTIME, so its first sizeof(SYSTEMTIME)
  // bytes must have that layout.
  std::memcpy(&connected, &agent.connection_time.time, sizeof(connected));
  out.Key("cotm");
  // The value is written through the raw writer, so a refusal is turned into CJsonWriteError
  // rather than ignored.
  if (!writer.Int64(ConvertSystemTimeToTime64(&connected))) throw CJsonWriteError();
  out.IdText("grp", agent.GroupId);
  out.Text("mid1", agent.macid1);
  out.Text("mid2", agent.macid2);
  out.Text("mid3", agent.macid3);
  out.EndObject();
  out.BeginObject("os");
  out.Number("pid", client.ClientRec.OSInfo.OsPlatform);
  out.EndObject();
  out.EndObject();
}

// The library's array, released when the text is made (or fails).
class ClientArray {
 public:
  // The array is freed by the function found in the same library that allocated it.
  explicit ClientArray(PfnFreeClients pfnFree) : m_pfnFree(pfnFree) {}
  ClientArray(const ClientArray&) = delete;
  ClientArray& operator=(const ClientArray&) = delete;
  ~ClientArray() {
    if (m_pClients != nullptr) m_pfnFree(&m_pClients);
  }
  CLIENTTABLEREC_EX** out() { return &m_pClients; }
  const CLIENTTABLEREC_EX* get() const { return m_pClients; }

 private:
  PfnFreeClients m_pfnFree;
  CLIENTTABLEREC_EX* m_pClients = nullptr;
};

// Nonzero enable_mac of the installation's security settings.
bool ReadEnableMac(CToolLog& log, bool* pbEnableMac) {
  WCHAR wszRoot[MAX_PATH] = {};
  if (!GetAdminRootDir(wszRoot)) {
    log.Write(TOOLLOG_ERROR, u"GetAdmnConRootDir Failed.");
    return false;
  }
  const std::u16string wstrIni = std::u16string(wszRoot) + u"config/securityinfo.ini";
  // enable_linux is read only for the log; it changes nothing here.
  const UINT nMac = GetPrivateProfileIntW(u"SECURITY_INFO_SECTION", u"enable_mac", 0, wstrIni.c_str());
  const UINT nLinux =
      GetPrivateProfileIntW(u"SECURITY_INFO_SECTION", u"enable_linux", 0, wstrIni.c_str());
  log.Write(TOOLLOG_PROGRESS, u"EnableMac is %d", static_cast<int>(nMac));
  log.Write(TOOLLOG_PROGRESS, u"EnableLinux is %d", static_cast<int>(nLinux));
  *pbEnableMac = nMac != 0;
  return true;
}

// Produces the progress text passed to CStepProgress, with the count text from CountText.
std::string ClientLine(size_t nDone, size_t nTotal) { return "Clients: " + CountText(nDone, nTotal); }

}  // namespace

bool KeepClient(const CLIENTTABLEREC_EX& client, bool bEnableMac, std::set<DWORD>* pUnsupported,
                CToolLog& log) {
  if ((client.ClientRec.AgentInfo.client_type & kClientTypeNotExported) != 0) return false;
  const CLIENTOSINFO& os = client.ClientRec.OSInfo;
  if (os.OsPlatform != kPlatformWindows) {
    // Platforms other than Windows and Mac are always kept; Mac is kept only when the setting
    // allows it.
    if (os.OsPlatform != kPlatformMac || bEnableMac) return true;
    log.Write(TOOLLOG_PROGRESS, u"Skipping mac client");
    return false;
  }
  const WindowsSkip* pSkip = UnsupportedWindows(os);
  if (pSkip == nullptr) return true;
  // The skipped platform's code joins the set, and the log shows the table's line for it.
  pUnsupported->insert(pSkip->dwCode);
  log.Write(TOOLLOG_PROGRESS, u"%s", pSkip->pwszLine);
  return false;
}

DWORD ClientAddress(const CLIENTAGENTINFO& agent) {
  const DWORD dwStatus = agent.client_status;
  // Roaming only means bit 32 is set and bits 1 and 2 are clear. Status 32 takes the relay
  // address, while 33 tries the client-reported address, then ip_address, then the relay's.
  const bool bRoamingOnly =
      (dwStatus & kStatusRoaming) != 0 && (dwStatus & (kStatusOnline | kStatusDisconnected)) == 0;
  if (bRoamingOnly) return agent.ip_add_from_rp_client;
  if (agent.ip_address_from_client != 0) return agent.ip_address_from_client;
  if (agent.ip_address != 0) return agent.ip_address;
  return agent.ip_add_from_rp_client;
}

std::string ClientArrayJson(const std::vector<const CLIENTTABLEREC_EX*>& vtClients,
                            CStepProgress* pProgress) {
  JsonText text;
  JsonWriter writer(text);
  CJsonOut out(writer);
  writer.StartArray();
  for (size_t i = 0; i < vtClients.size(); ++i) {
    WriteClient(out, writer, *vtClients[i]);
    if (pProgress != nullptr) pProgress->Show(i + 1);
  }
  out.EndArray();
  return std::string(text.GetString(), text.GetSize());
}

// Any code not in the table gives an empty line, so printing it adds nothing.
const char* UnsupportedPlatformLine(DWORD dwCode) {
  switch (dwCode) {
    case UNSUPPORTED_SERVER_2000:
      return "Warning: Windows Server 2000 is not supported by ORV 8.3.\n";
    case UNSUPPORTED_SERVER_2003:
      return "Warning: Windows Server 2003 is not supported by ORV 8.3.\n";
    case UNSUPPORTED_XP:
      return "Warning: Windows XP is not supported by ORV 8.3.\n";
    case UNSUPPORTED_VISTA:
      return "Warning: Windows Vista is not supported by ORV 8.3.\n";
    case UNSUPPORTED_SERVER_2008:
      return "Warning: Windows Server 2008 is not supported by ORV 8.3.\n";
    default:
      return "";
  }
}

bool GetClientJsonFromORVServer(std::string* pstrJson, DWORD* pdwError,
                                std::set<DWORD>* pUnsupported) {
  CToolLog log(u"GetClientJsonFromORVServer");
  log.Write(TOOLLOG_PROGRESS, u"Start");
  if (pstrJson == nullptr || pdwError == nullptr || pUnsupported == nullptr) {
    log.Write(TOOLLOG_ERROR, u"Invalid parameter.");
    return false;
  }
  *pdwError = 1;
  // A function that cannot be found returns null, and the step then fails with code 1.
  CRootLibrary library(log, TOOLLOG_PROGRESS, u"mirelund.dll");
  PfnGetClients pfnGet = library.FindLinked<PfnGetClients>("DBGetClientsForGroupOrPolicyEx",
                                                           &DBGetClientsForGroupOrPolicyEx);
  if (pfnGet == nullptr) return false;
  PfnFreeClients pfnFree =
      library.FindLinked<PfnFreeClients>("DBDeleteClientArrEx", &DBDeleteClientArrEx);
  if (pfnFree == nullptr) return false;

  // Outputs are cleared only after both functions are found, so an earlier failure leaves them as
  // they were.
  pUnsupported->clear();
  pstrJson->clear();
  ClientArray clients(pfnFree);
  DWORD dwCount = 0;
  // The group is passed by address; 0 stands for the root, so every endpoint is read.
  const WORD wRootGroup = 0;
  if (!pfnGet(0, &wRootGroup, clients.out(), &dwCount, 1, pdwError)) {
    log.Write(TOOLLOG_PROGRESS, u"GetClientsForGroupOrPolicyEx() failed. Errorcode(%d)",
              *pdwError);
    // Any other failure returns false with the library's code left in *pdwError.
    if (*pdwError != kNoRecords) return false;
    dwCount = 0;  // no endpoints: nothing to export
  }
  *pdwError = 1;
  bool bEnableMac = false;
  if (!ReadEnableMac(log, &bEnableMac)) return false;

  std::vector<const CLIENTTABLEREC_EX*> vtKept;
  // The array is indexed up to the count the library returned; entries that are kept are
  // referenced, not copied, and stay valid while clients lives.
  for (DWORD i = 0; i < dwCount; ++i) {
    if (KeepClient(clients.get()[i], bEnableMac, pUnsupported, log))
      vtKept.push_back(&clients.get()[i]);
  }
  log.Write(TOOLLOG_PROGRESS, u"ClientCnt(%d)", static_cast<int>(vtKept.size()));
  // Told the number of kept clients and whether the output is a terminal; ClientArrayJson advances
  // it after each client.
  CStepProgress progress(&ClientLine, vtKept.size(), OutputIsTerminal());
  const bool bMade = MakeListText(log, vtKept.size(), pstrJson, [&](std::string* pstrText) {
    *pstrText = ClientArrayJson(vtKept, &progress);
    return true;
  });
  // Ended whether or not the text was made, so the progress line is always closed.
  progress.End();
  if (!bMade) return false;
  *pdwError = 0;
  log.Write(TOOLLOG_PROGRESS, u"End");
  return true;
}
