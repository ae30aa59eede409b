// "AdmNotifiSet.dat" and "User.csv": the administrator's event-notification
// settings and the web-console users, read through the root folder's
// administrator-settings library.
#ifndef LODESTOW_ADMINJSON_H
#define LODESTOW_ADMINJSON_H

#include <string>
#include <vector>

#include "acadmnst/records.h"
#include "lodestow_policy/toollog.h"

// The NotifyType of the first configuration entry of the event, else 0.
BYTE GetNotifyTypeForEvent(WORD wEventId, const std::vector<EVTNOTIF_CFG_INFO>& vtCfg);

// The text of "AdmNotifiSet.dat": the contacts, the switch, and one object
// an event of the event list (categories 7 and 8 and the category-5 events
// 4 and 26 left out), numbered from 1 within each run of one category.
std::string NotificationJson(CToolLog& log, const EVTNOTIF_SETTINGS& settings,
                             const std::vector<EVTNOTIF_DB_INFO>& vtEvents);

// The users "User.csv" lists: neither the super administrator (type 0) nor
// disabled ones, in list order.
std::vector<WEBCON_USER_INFO> ExportedUsers(CToolLog& log,
                                            const std::vector<WEBCON_USER_INFO>& vtUsers);

// The text of "User.csv" (lines ended by CR LF; a cell holding a comma,
// quote or line break quoted), empty for no user.
std::string UserCsv(const std::vector<WEBCON_USER_INFO>& vtUsers);

// Step 3: the notification settings into *pstrJson, code 0. Settings never
// stored count as switched off; false with 1 when the library cannot be
// bound or the settings cannot be read.
bool GetAdminNotifiSettingInJson(std::string* pstrJson, DWORD* pdwError);

// Step 10: the users into *pstrCsv (empty when no user is exported), code
// 0. Users never stored are no users; false with 1 when the library cannot
// be bound or the users cannot be read.
bool GetUserDataFromORVServer(DWORD* pdwError, std::string* pstrCsv);

#endif
