/* Server configuration library: where the management server is installed,
 * its working folders, its tunable options (INI files of the configuration
 * folder), the log options of its components, the web console's address and
 * the roaming information.
 *
 * Folder texts are UTF-16 and end in the path separator. Buffer sizes are in
 * bytes unless an argument says "characters". Every export returns a
 * one-byte boolean; it fails only by returning false (and a log line).
 *
 * The exports are bound by ordinal; the ordinals are listed in pellicor.def
 * and next to each declaration below.
 */
#ifndef PELLICOR_PELLICOR_H
#define PELLICOR_PELLICOR_H

#include <platform/types.h>

#pragma pack(push, 1)

/* The start-up options of the agent server (GetAgentServerStartUpOptions). */
typedef struct _AGENT_SERVER_STARTUP_OPTIONS {
  WCHAR wszCertFilePath[260];         /* configuration folder + certfilepath */
  WCHAR wszKeyFilePath[260];          /* configuration folder + keyfilepath */
  char szRedirectServerName[260];     /* newservername, ANSI code page */
  WORD wRedirectServerPort;           /* newserverport */
  WORD wServerPort;                   /* serverport */
  WORD wCgiPort;                      /* cgiport */
  WORD wCgiPortMax;                   /* cgiport + cgiportrange */
  DWORD dwCommSendTimeout;            /* commsendtimeout */
  DWORD dwCommRecvTimeout;            /* commrecvtimeout */
  DWORD dwCgiCommRecvTimeout;         /* cgicommrecvtimeout */
  DWORD dwCgiCommSendTimeout;         /* cgicommsendtimeout */
  DWORD dwCspMsgSize;                 /* cspmsgsize */
  DWORD dwCommQueueSize;              /* commqueuesize */
  DWORD dwCgiCommQueueSize;           /* cgicommqueuesize */
  DWORD dwCommThreadCount;            /* commthrdcnt */
  DWORD dwCgiCommThreadCount;         /* cgicommthrdcnt */
  DWORD dwCgiClientConTimeInterval;   /* cgiclientcontimeinterval */
  DWORD dwClientConnectThreadCount;   /* clientconnectthreadcnt */
  DWORD dwConnectionMode;             /* connectionmode: 0 normal, 1 SSL, 2 TLS */
  DWORD dwCgiConnectionMode;          /* cgiconnectionmode: 0, 1, 2 */
  DWORD dwQueuedClientThreadCount;    /* queuedclientthreadcnt */
  DWORD dwQueuedClientThreadCountMax; /* queuedclientthreadcntmax */
  DWORD dwReportProcessThreadCount;   /* reportprocessthreadcnt */
  DWORD dwReportQueueSize;            /* reportqueuesize */
} AGENT_SERVER_STARTUP_OPTIONS, *PAGENT_SERVER_STARTUP_OPTIONS;

/* The decoded roaming-information file (GetRoamingInfo). */
typedef struct _ROAMING_INFO {
  DWORD dwValue1;
  DWORD dwValue2;
  DWORD dwValue3;
  WORD wValue4;
} ROAMING_INFO, *PROAMING_INFO;

#pragma pack(pop)

static_assert(sizeof(AGENT_SERVER_STARTUP_OPTIONS) == 1376,
              "AGENT_SERVER_STARTUP_OPTIONS is 1376 bytes");
static_assert(sizeof(ROAMING_INFO) == 14, "ROAMING_INFO is 14 bytes");
static_assert(sizeof(bool) == 1, "the exports return one-byte booleans");

/* Connection modes of connectionmode / cgiconnectionmode. */
#define PELLICOR_CONNECTION_MODE_NORMAL 0u
#define PELLICOR_CONNECTION_MODE_SSL 1u
#define PELLICOR_CONNECTION_MODE_TLS 2u

/* Database types of the connection-pool limit exports. */
#define PELLICOR_DB_MIRELUND 0
#define PELLICOR_DB_ASSETDB 1
#define PELLICOR_DB_ACREPORT 2

/* ---- Folders: (buffer, size of the buffer in bytes) ---------------------- */
ORV_EXPORT bool WINAPI GetAdmnConRootDir(WCHAR* pwszBuffer, int nSize);           /* 1 */
ORV_EXPORT bool WINAPI GetAdmnConBinDir(WCHAR* pwszBuffer, int nSize);            /* 2 */
ORV_EXPORT bool WINAPI GetAdmnConConfigDir(WCHAR* pwszBuffer, int nSize);         /* 3 */
ORV_EXPORT bool WINAPI GetAdmnConVirusLogDir(WCHAR* pwszBuffer, int nSize);       /* 4 */
ORV_EXPORT bool WINAPI GetAdmnConInstallerLogDir(WCHAR* pwszBuffer, int nSize);   /* 5 */
ORV_EXPORT bool WINAPI GetAdmnConEventLogDir(WCHAR* pwszBuffer, int nSize);       /* 6 */
ORV_EXPORT bool WINAPI GetAdmnConClientBuildDir(WCHAR* pwszBuffer, int nSize);    /* 7 */
ORV_EXPORT bool WINAPI GetAdmnConTempDir(WCHAR* pwszBuffer, int nSize);           /* 8 */
ORV_EXPORT bool WINAPI GetAdmnConWebConsoleRootDir(WCHAR* pwszBuffer, int nSize); /* 9 */
ORV_EXPORT bool WINAPI GetAdmnConWebConsolePageDir(WCHAR* pwszBuffer, int nSize); /* 10 */
ORV_EXPORT bool WINAPI GetAdmnConWebConsoleTempDir(WCHAR* pwszBuffer, int nSize); /* 27 */

/* ---- Options ------------------------------------------------------------- */
ORV_EXPORT bool WINAPI
GetAgentServerStartUpOptions(AGENT_SERVER_STARTUP_OPTIONS* pOptions);                       /* 14 */
ORV_EXPORT bool WINAPI SetAdmnConCgiCurrentPort(WORD wPort);                                /* 15 */
ORV_EXPORT bool WINAPI GetAdmnConCgiCurrentPort(WORD* pwPort);                              /* 16 */
ORV_EXPORT bool WINAPI SetAdmnConRedirectionInfo(const WCHAR* pcwszServerName, WORD wPort); /* 18 */
ORV_EXPORT bool WINAPI GetAdmnConIsRedirectionEnabled(void);                                /* 19 */
/* dwCapacity is in characters. */
ORV_EXPORT bool WINAPI GetAdmnConRedirectionInfo(WCHAR* pwszServerName, DWORD dwCapacity,
                                                 WORD* pwPort);                      /* 20 */
ORV_EXPORT bool WINAPI GetAdmnConUpToDateHours(DWORD* pdwHours);                     /* 21 */
ORV_EXPORT bool WINAPI GetAdmnConCGIConnectionMode(DWORD* pdwMode);                  /* 22 */
ORV_EXPORT bool WINAPI GetResetVirusCountLimit(DWORD* pdwLimit);                     /* 23 */
ORV_EXPORT bool WINAPI GetAdmnConSpecialDatVersion(WORD* pwMajor, WORD* pwMinor);    /* 25 */
ORV_EXPORT bool WINAPI SetAdmnConSpecialDatVersion(WORD wMajor, WORD wMinor);        /* 26 */
ORV_EXPORT bool WINAPI GetAVTypeAndDisplaySettings(BYTE* pbyType, BYTE* pbyDisplay); /* 28 */
/* nWideSize and nNarrowSize are the buffers' sizes in bytes. */
ORV_EXPORT bool WINAPI GetAdmnConServerAddress(WCHAR* pwszAddress, int nWideSize, char* pszAddress,
                                               int nNarrowSize); /* 29 */
ORV_EXPORT bool WINAPI GetServerCloudStartUpOptions(WORD* pwRpTaskThreadCount,
                                                    WORD* pwCpTaskThreadCount);      /* 30 */
ORV_EXPORT bool WINAPI GetDBConnectionObjectLimit(int nType, DWORD* pdwLimit);       /* 34 */
ORV_EXPORT bool WINAPI SetDBConnectionObjectLimit(int nType, DWORD dwLimit);         /* 35 */
ORV_EXPORT bool WINAPI GetMaxAVThrottleLimit(DWORD* pdwLimit);                       /* 36 */
ORV_EXPORT bool WINAPI GetAVThrottleNoRecordTimeInterval(DWORD* pdwInterval);        /* 37 */
ORV_EXPORT bool WINAPI GetAVThrottleHaveRecordTimeInterval(DWORD* pdwInterval);      /* 38 */
ORV_EXPORT bool WINAPI GetAVThrottleOffLineClientDeleteInterval(DWORD* pdwInterval); /* 39 */

/* ---- Log options, web console, roaming information ----------------------- */
ORV_EXPORT bool WINAPI SetAdmnConAdmnSrvLogOptions(void);   /* 12 */
ORV_EXPORT bool WINAPI SetAdmnConWebConLogOptions(void);    /* 13 */
ORV_EXPORT bool WINAPI SetORVRemoteInstallLogOptions(void); /* 31 */
ORV_EXPORT bool WINAPI GetAdmnConWebIsHTTPSMode(void);      /* 17 */
/* dwSize is the size of pszUrl in bytes. */
ORV_EXPORT bool WINAPI GetAdmnConPageDirUrl(char* pszUrl, DWORD dwSize);  /* 11 */
ORV_EXPORT bool WINAPI GetAdmnConWebPort(WORD* pwPort, BYTE* pbyIsHttps); /* 32 */
/* dwCapacity is in characters. */
ORV_EXPORT bool WINAPI GetWebVirtualDirectoryNameW(WCHAR* pwszName, DWORD dwCapacity); /* 33 */
ORV_EXPORT bool WINAPI GetRoamingInfo(const WCHAR* pcwszFilePath, ROAMING_INFO* pInfo,
                                      DWORD* pdwError); /* 24 */

#endif
