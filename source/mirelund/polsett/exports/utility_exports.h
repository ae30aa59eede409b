// Small exports of the management server around the global catalogues:
// adding a custom application and handing out the whole custom-application
// catalogue, search suggestions for the device lists, the password-in-use
// check, the update-URL interface stubs, and the release of memory other
// exports handed out.
#ifndef MIRELUND_POLSETT_UTILITY_EXPORTS_H
#define MIRELUND_POLSETT_UTILITY_EXPORTS_H

#include <platform/win32.h>

#include <string>
#include <vector>

#include "polsett/catalogues/customapp_records.h"

// What DBGetDCSearchData collects names of.
enum SEARCH_FOR_MODULE : DWORD {
  SEARCH_FOR_GLOBAL_DEVICES = 0,      // the device catalogue
  SEARCH_FOR_ENUMERATED_DEVICES = 1,  // devices reported by the computers
  SEARCH_FOR_EXCEPTION_DEVICES = 2,   // the devices of the id list
  SEARCH_FOR_AUTHORISED_DEVICES = 3,  // authorised devices not in the id list
};

// Where DBValidatePassword looks for the password.
enum PASSWORD_FOR : DWORD {
  PASSWORD_FOR_CLIENT_PROTECTION = 1,  // GeneralSettings of every policy but 0
  PASSWORD_FOR_WEB_CONSOLE = 2,        // WebConUsers of "hestoril.db"
};

// Adds one custom application on the shared connection (AddCustomApplication).
// FALSE alone for a null pdwError; 1 for a null record; otherwise the code
// of the open or of the add.
ORV_EXPORT bool WINAPI DBAddCustomApplication(const CUSTOMIZED_APPLICATION* pApp, DWORD* pdwError);

// Interface stubs: TRUE with 0, no data read or written. FALSE for a null
// pdwError (GetUpdateURL: also a null data pointer).
ORV_EXPORT bool WINAPI GetUpdateURL(void* pData, DWORD* pdwError);
ORV_EXPORT bool WINAPI AddUpdateURL(void* pData, DWORD* pdwError);
ORV_EXPORT bool WINAPI EditUpdateURL(void* pOldData, void* pNewData, DWORD* pdwError);
ORV_EXPORT bool WINAPI DeleteUpdateURL(void* pData, DWORD* pdwError);

// Releases *ppMemory (the memory alone) and clears it; a null pointer or a
// null *ppMemory does nothing.
ORV_EXPORT void WINAPI FreePointer(void** ppMemory);

// Names for the device-list search boxes, appended to *pvtNames after it
// is emptied, in the order of the result. strIdList, for modes 2 and 3, is
// "(" id {"," id} ")" with decimal 16-bit ids (blanks allowed), "()" or
// empty; anything else is refused with 1 before anything runs. FALSE alone
// for a null pdwError; 1 for a null list, a bad id list or a database
// error; 3 when the database cannot be opened.
ORV_EXPORT bool WINAPI DBGetDCSearchData(std::string strIdList, DWORD dwSearchFor,
                                         std::vector<std::string>* pvtNames, DWORD* pdwError);

// Sets *pbyExists to 1 when the password is stored (compared deciphered,
// code unit by code unit) in the place dwPasswordFor names. FALSE alone
// for a null pdwError; 1 for null arguments, another mode, a stored value
// that cannot be deciphered or a database error; 3 when the database
// cannot be opened; 11 when there is no stored password at all.
ORV_EXPORT bool WINAPI DBValidatePassword(DWORD dwPasswordFor, const WCHAR* pcwszPassword,
                                          BYTE* pbyExists, DWORD* pdwError);

// Releases a result of another export by its type code: 0 the
// std::vector<CUSTOM_APP_ENTRY> of GetCustomApplication, 1
// DC_GLOBAL_DEVICE_LIST, 2 DC_DEVTYPE_DEVICE_LIST, 3
// DC_COMPUTER_DEVICE_LIST, 4 std::vector<FIREWALL_EXCEPTION>, 5
// std::vector<std::string>; any other code releases the memory alone.
ORV_EXPORT void WINAPI FreePointerEx(void* pMemory, DWORD dwType);

// Appends every custom application with its signatures to the caller's
// list, read on a connection of its own. FALSE alone for a null pdwError;
// 1 for a null list; otherwise the code of the open or of the read.
ORV_EXPORT bool WINAPI DBGetGlobalCustomAppCtrlData(std::vector<CUSTOMIZED_APPLICATION>* pvtApps,
                                                    DWORD* pdwError);

#endif
