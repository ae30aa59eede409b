// Sections 4 and 11: the external-drive switches and the proxy through
// which the endpoints reach the internet.
#ifndef MIRELUND_POLSETT_INTERNET_RECORDS_H
#define MIRELUND_POLSETT_INTERNET_RECORDS_H

#include <platform/win32.h>

#pragma pack(push, 1)

// Section 4, main table ExternalDriveSettings.
struct EXTERNALDRIVESDEVICES_SETTINGS {
  BYTE ScanExternalDrives = 0;
  BYTE AutorunProtection = 0;
  BYTE ScanMobiles = 0;
};

// Section 11, main table InternetSettings. The three texts are blob
// columns; the password is held in clear here and stored enciphered.
struct INTERNET_SETTINGS {
  BYTE ProxyStatus = 0;
  BYTE ProxyType = 0;
  WCHAR ProxyServer[260] = {};
  DWORD ProxyPort = 0;
  WCHAR UserName[256] = {};
  WCHAR Password[256] = {};
  BYTE AddAsException = 0;
};

#pragma pack(pop)

static_assert(sizeof(EXTERNALDRIVESDEVICES_SETTINGS) == 3, "EXTERNALDRIVESDEVICES_SETTINGS");
static_assert(sizeof(INTERNET_SETTINGS) == 1551, "INTERNET_SETTINGS");

#endif
