/*
 * Builds the notification-settings JSON and the users CSV from records read through
 * CAdminSettingsLibrary. Each public step opens a log, sets the error code to 1 and clears the
 * output, then binds the library. It reads a module record through CAdminRecord, which frees the
 * record when it leaves scope, and turns it into text. A read failing with code 1 counts as
 * nothing stored rather than as a failure, and an exception ends the step with false.
 */
#include "lodestow_policy/adminjson.h"

#include <cstring>

#include "lodestow_policy/adminlib.h"
#include "lodestow_policy/jsonfields.h"

namespace {

// Category ids of the receiving release.
DWORD RenumberedCategory(DWORD dwCategoryId) {
  // Categories 9 to 11 move down by two, so 10 becomes 8. No output id collides, because events of
  // categories 7 and 8 are dropped before this is called.
  switch (dwCategoryId) {
    case 9: return 7;
    case 10: return 8;
    case 11: return 9;
    default: return dwCategoryId;
  }
}

void WriteEventSettings(CJsonOut& out, const EVTNOTIF_SETTINGS& settings,
                        const EVTNOTIF_DB_INFO& event) {
  // Only these three events get a "settings" object. The first two carry the constant 15, the
  // third copies the stored thresholds, and every other event gets none.
  if (event.CategoryID == 5 && event.EventID == 13) {
    out.BeginObject("settings");
    out.Number("endptvdb", 15);
    out.EndObject();
  } else if (event.CategoryID == 5 && event.EventID == 14) {
    out.BeginObject("settings");
    out.Number("updagt", 15);
    out.EndObject();
  } else if (event.CategoryID == 1 && event.EventID == 7) {
    out.BeginObject("settings");
    out.Number("vrsidnt", settings.InfectionCount);
    out.Number("afctdclt", settings.ClientCount);
    out.Number("tmsp", settings.TimeLimit);
    out.EndObject();
  }
}

void WriteEvents(CToolLog& log, CJsonOut& out, const EVTNOTIF_SETTINGS& settings,
                 const std::vector<EVTNOTIF_DB_INFO>& vtEvents) {
  // The evtid numbering restarts at 1 whenever a kept event's category differs from the previous
  // one's. Categories 1,1,5,1 give evtid 1,2,1,1, so a category split into separate runs is
  // numbered again in each run.
  out.BeginArray("ntfevts");
  bool bInRun = false;
  DWORD dwRunCategory = 0;
  int nNumber = 1;
  for (size_t i = 0; i < vtEvents.size(); ++i) {
    const EVTNOTIF_DB_INFO& event = vtEvents[i];
    // Dropped before run tracking, so these events neither start nor break a run.
    if (event.CategoryID == 7 || event.CategoryID == 8) continue;
    if (!bInRun || event.CategoryID != dwRunCategory) {
      bInRun = true;
      dwRunCategory = event.CategoryID;
      nNumber = 1;
    }
    const BYTE byType = GetNotifyTypeForEvent(event.EventID, settings.vtEvtNotifCfg);
    log.Write(TOOLLOG_PROGRESS, u"Category ID: %d Event ID: %u, NotifyTypeForEvent: %d dwIndex %d",
              static_cast<int>(event.CategoryID), static_cast<unsigned>(event.EventID),
              static_cast<int>(byType), static_cast<int>(i));
    // Dropped after the run check and the log line, so such an event can reset the run without
    // using a number. For category 5 events 4, 9, the event 9 gets evtid 1.
    if (event.CategoryID == 5 && (event.EventID == 4 || event.EventID == 26)) continue;
    out.BeginObject();
    out.Number("catid", RenumberedCategory(event.CategoryID));
    out.Number("evtid", nNumber++);
    // Bit 0 of the notify type gives the email status and bit 1 the SMS status. Type 2 gives
    // emlsts 0 and smsSts 1; an unconfigured event gives 0 and 0.
    out.Number("emlsts", byType & 1);
    WriteEventSettings(out, settings, event);
    out.Number("smsSts", (byType >> 1) & 1);
    out.EndObject();
  }
  out.EndArray();
}

const char* RoleOf(BYTE byUserType) {
  switch (byUserType) {
    case 1:
    case 4: return "Admin";
    case 3: return "Read Only";
    default: return "";
  }
}

// One cell as RFC 4180 has it: quoted (quotes doubled) only when it holds
// a separator, a quote or a line break.
void AppendCell(std::string& line, const std::string& cell) {
  // A cell with no comma, quote, CR or LF goes in unchanged. Otherwise it is wrapped and each
  // quote doubled, so a"b becomes "a""b".
  if (cell.find_first_of(",\"\r\n") == std::string::npos) {
    line += cell;
    return;
  }
  line += '"';
  for (char ch : cell) {
    if (ch == '"') line += '"';
    line += ch;
  }
  line += '"';
}

// Cells follow the header order in UserCsv. The username fills First Name, the email is bounded by
// its array size, and the same role fills all five role columns.
std::string UserLine(const WEBCON_USER_INFO& user) {
  // Types 1 and 4 map to Admin, 3 to Read Only, and any other type to an empty cell.
  const std::string role = RoleOf(user.UserType);
  const std::string cells[] = {WideFieldUtf8(user.Username, 100),
                               "",
                               std::string(user.EmailId, strnlen(user.EmailId, sizeof(user.EmailId))),
                               "",
                               "",
                               role,
                               role,
                               role,
                               role,
                               role,
                               user.UserStatus == 1 ? "Enable" : ""};
  std::string line;
  for (size_t i = 0; i < sizeof(cells) / sizeof(cells[0]); ++i) {
    if (i != 0) line += ',';
    AppendCell(line, cells[i]);
  }
  return line + "\r\n";
}

}  // namespace

// Linear search in which the first matching entry wins.
BYTE GetNotifyTypeForEvent(WORD wEventId, const std::vector<EVTNOTIF_CFG_INFO>& vtCfg) {
  for (const EVTNOTIF_CFG_INFO& cfg : vtCfg)
    if (cfg.EventID == wEventId) return cfg.NotifyType;
  return 0;
}

std::string NotificationJson(CToolLog& log, const EVTNOTIF_SETTINGS& settings,
                             const std::vector<EVTNOTIF_DB_INFO>& vtEvents) {
  // The writer fills text, whose buffer becomes the result only after the outermost object is
  // closed.
  JsonText text;
  JsonWriter writer(text);
  CJsonOut out(writer);
  out.BeginObject();
  out.BeginArray("emlst");
  for (const HESTORIL_MAIL_ID& mail : settings.vtEmailContacts)
    out.TextElement(mail.szMailId, strnlen(mail.szMailId, sizeof(mail.szMailId)));
  out.EndArray();
  out.Number("ntf", settings.EvtNotifEnabled);
  WriteEvents(log, out, settings, vtEvents);
  out.EndObject();
  return std::string(text.GetString(), text.GetSize());
}

std::vector<WEBCON_USER_INFO> ExportedUsers(CToolLog& log,
                                            const std::vector<WEBCON_USER_INFO>& vtUsers) {
  // Type is checked before status, so a disabled super administrator logs only the super-admin
  // line.
  std::vector<WEBCON_USER_INFO> vtKept;
  for (const WEBCON_USER_INFO& user : vtUsers) {
    if (user.UserType == 0) {
      log.Write(TOOLLOG_PROGRESS, u"Skipping super admin");
    } else if (user.UserStatus == 0) {
      log.Write(TOOLLOG_PROGRESS, u"Skipping disable user");
    } else {
      vtKept.push_back(user);
    }
  }
  return vtKept;
}

std::string UserCsv(const std::vector<WEBCON_USER_INFO>& vtUsers) {
  // No user means no text at all, not even the header line.
  if (vtUsers.empty()) return std::string();
  std::string csv =
      "First Name,Last Name,Email,Country Code,Mobile Number,Dunmere Role,Wardline (ORV) Role,"
      "Teskal Role,Brisel Role,Corvane Role,2FA(enable/disable)\r\n";
  for (const WEBCON_USER_INFO& user : vtUsers) csv += UserLine(user);
  return csv;
}

namespace {

// Module 1, copied and released at once; settings never stored (code 1)
// are all off.
bool ReadNotificationSettings(CToolLog& log, CAdminSettingsLibrary& library,
                              EVTNOTIF_SETTINGS* pSettings) {
  // Subtype 7 is read. On code 1 the caller's zero-initialised settings stay as they are (all off)
  // and the read still succeeds, and a null record likewise leaves them untouched.
  CAdminRecord record(library, HESTORIL_MODULE_ID_EVT_NOTIF_SETTINGS);
  DWORD dwError = 0;
  if (!record.Read(7, &dwError)) {
    if (dwError != 1) {
      log.Write(TOOLLOG_PROGRESS, u"GetACAdminSetting(Evt Notif Status) failed.");
      return false;
    }
    return true;
  }
  if (const EVTNOTIF_SETTINGS* pStored = record.get<EVTNOTIF_SETTINGS>()) *pSettings = *pStored;
  // Releasing here makes the destructor's release a no-op, and a refused release is only logged.
  if (!record.Release()) log.Write(TOOLLOG_PROGRESS, u"FreeACAdminSetting(Evt Notif Status) failed.");
  return true;
}

bool BuildNotificationText(CToolLog& log, CAdminSettingsLibrary& library, std::string* pstrJson) {
  EVTNOTIF_SETTINGS settings{};
  if (!ReadNotificationSettings(log, library, &settings)) return false;
  CAdminRecord events(library, HESTORIL_MODULE_ID_EVT_NOTIF_DB);
  DWORD dwError = 0;
  // The static empty list keeps pEvents valid, so a failed event-list read still yields JSON with
  // an empty "ntfevts" array.
  static const std::vector<EVTNOTIF_DB_INFO> kNoEvents;
  const std::vector<EVTNOTIF_DB_INFO>* pEvents = &kNoEvents;
  if (!events.Read(0, &dwError)) {
    log.Write(TOOLLOG_PROGRESS, u"GetACAdminSetting(get DB list) failed.");
  } else if (events.get<std::vector<EVTNOTIF_DB_INFO>>() != nullptr) {
    pEvents = events.get<std::vector<EVTNOTIF_DB_INFO>>();
  }
  *pstrJson = NotificationJson(log, settings, *pEvents);
  return true;
}

}  // namespace

bool GetAdminNotifiSettingInJson(std::string* pstrJson, DWORD* pdwError) {
  CToolLog log(u"GetAdminNotifiSettingInJson");
  log.Write(TOOLLOG_PROGRESS, u"Start");
  if (pstrJson == nullptr || pdwError == nullptr) {
    log.Write(TOOLLOG_ERROR, u"Invalid parameter.");
    return false;
  }
  *pdwError = 1;
  pstrJson->clear();
  log.Write(TOOLLOG_ERROR, u"Creating Json of Admin Notification Settings.");
  try {
    CAdminSettingsLibrary library(log);
    if (!library.Bound()) return false;
    std::string strJson;
    if (!BuildNotificationText(log, library, &strJson)) return false;
    // Swapped in only after the whole build succeeded, so a failure leaves *pstrJson empty.
    pstrJson->swap(strJson);
  } catch (const std::exception&) {
    log.Write(TOOLLOG_ERROR, u"Exception generated.");
    return false;
  }
  log.Write(TOOLLOG_PROGRESS, u"After creating Json of Admin Notification Settings.");
  *pdwError = 0;
  return true;
}

bool GetUserDataFromORVServer(DWORD* pdwError, std::string* pstrCsv) {
  CToolLog log(u"GetUserDataFromORVServer");
  log.Write(TOOLLOG_PROGRESS, u"Start");
  if (pdwError == nullptr || pstrCsv == nullptr) {
    log.Write(TOOLLOG_ERROR, u"Invalid parameter.");
    return false;
  }
  *pdwError = 1;
  pstrCsv->clear();
  try {
    CAdminSettingsLibrary library(log);
    if (!library.Bound()) return false;
    std::vector<WEBCON_USER_INFO> vtKept;
    {
      CAdminRecord users(library, HESTORIL_MODULE_ID_WEBCON_USERS);
      DWORD dwError = 0;
      if (!users.Read(0, &dwError)) {
        // A server that never stored a user has none to export.
        if (dwError != 1) {
          log.Write(TOOLLOG_ERROR, u"GetACAdminSetting(all user's list) failed.");
          return false;
        }
        log.Write(TOOLLOG_ERROR, u"0 no of users are present");
      } else if (const auto* pUsers = users.get<std::vector<WEBCON_USER_INFO>>()) {
        log.Write(TOOLLOG_ERROR, u"%d no of users are present", static_cast<int>(pUsers->size()));
        vtKept = ExportedUsers(log, *pUsers);
      }
      log.Write(TOOLLOG_PROGRESS, u"vtWebConsoleUsers size:%d", static_cast<int>(vtKept.size()));
    }
    *pstrCsv = UserCsv(vtKept);
  } catch (const std::exception&) {
    log.Write(TOOLLOG_ERROR, u"Exception generated.");
    // Leaves the output empty after an exception, matching the early-return cases.
    pstrCsv->clear();
    return false;
  }
  *pdwError = 0;
  log.Write(TOOLLOG_PROGRESS, u"End");
  return true;
}
