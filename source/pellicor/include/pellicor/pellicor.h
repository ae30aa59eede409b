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

#include <stdint.h>

#ifndef ORV_EXPORT
#define ORV_EXPORT __attribute__((visibility("default")))
#endif

#pragma pack(push, 1)

/* The start-up options of the agent server (GetAgentServerStartUpOptions). */
typedef struct _AGENT_SERVER_STARTUP_OPTIONS {
  char16_t wszCertFilePath[260];    /* configuration folder + certfilepath */
  char16_t wszKeyFilePath[260];     /* configuration folder + keyfilepath */
  char szRedirectServerName[260];   /* newservername, ANSI code page */
  uint16_t wRedirectServerPort;     /* newserverport */
  uint16_t wServerPort;             /* serverport */
  uint16_t wCgiPort;                /* cgiport */
  uint16_t wCgiPortMax;             /* cgiport + cgiportrange */
  uint32_t dwCommSendTimeout;       /* commsendtimeout */
  uint32_t dwCommRecvTimeout;       /* commrecvtimeout */
  uint32_t dwCgiCommRecvTimeout;    /* cgicommrecvtimeout */
  uint32_t dwCgiCommSendTimeout;    /* cgicommsendtimeout */
  uint32_t dwCspMsgSize;            /* cspmsgsize */
  uint32_t dwCommQueueSize;         /* commqueuesize */
  uint32_t dwCgiCommQueueSize;      /* cgicommqueuesize */
  uint32_t dwCommThreadCount;       /* commthrdcnt */
  uint32_t dwCgiCommThreadCount;    /* cgicommthrdcnt */
  uint32_t dwCgiClientConTimeInterval; /* cgiclientcontimeinterval */
  uint32_t dwClientConnectThreadCount; /* clientconnectthreadcnt */
  uint32_t dwConnectionMode;        /* connectionmode: 0 normal, 1 SSL, 2 TLS */
  uint32_t dwCgiConnectionMode;     /* cgiconnectionmode: 0, 1, 2 */
  uint32_t dwQueuedClientThreadCount;    /* queuedclientthreadcnt */
  uint32_t dwQueuedClientThreadCountMax; /* queuedclientthreadcntmax */
  uint32_t dwReportProcessThreadCount;   /* reportprocessthreadcnt */
  uint32_t dwReportQueueSize;            /* reportqueuesize */
} AGENT_SERVER_STARTUP_OPTIONS, *PAGENT_SERVER_STARTUP_OPTIONS;

/* The decoded roaming-information file (GetRoamingInfo). */
typedef struct _ROAMING_INFO {
  uint32_t dwValue1;
  uint32_t dwValue2;
  uint32_t dwValue3;
  uint16_t wValue4;
} ROAMING_INFO, *PROAMING_INFO;

#pragma pack(pop)

#ifdef __cplusplus
static_assert(sizeof(AGENT_SERVER_STARTUP_OPTIONS) == 1376,
              "AGENT_SERVER_STARTUP_OPTIONS is 1376 bytes");
static_assert(sizeof(ROAMING_INFO) == 14, "ROAMING_INFO is 14 bytes");
#endif

/* Connection modes of connectionmode / cgiconnectionmode. */
#define PELLICOR_CONNECTION_MODE_NORMAL 0u
#define PELLICOR_CONNECTION_MODE_SSL 1u
#define PELLICOR_CONNECTION_MODE_TLS 2u

/* Database types of the connection-pool limit exports. */
#define PELLICOR_DB_MIRELUND 0
#define PELLICOR_DB_ASSETDB 1
#define PELLICOR_DB_ACREPORT 2

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Folders: (buffer, size of the buffer in bytes) ---------------------- */
ORV_EXPORT bool GetAdmnConRootDir(char16_t* pwszBuffer, int nSize);            /* 1 */
ORV_EXPORT bool GetAdmnConBinDir(char16_t* pwszBuffer, int nSize);             /* 2 */
ORV_EXPORT bool GetAdmnConConfigDir(char16_t* pwszBuffer, int nSize);          /* 3 */
ORV_EXPORT bool GetAdmnConVirusLogDir(char16_t* pwszBuffer, int nSize);        /* 4 */
ORV_EXPORT bool GetAdmnConInstallerLogDir(char16_t* pwszBuffer, int nSize);    /* 5 */
ORV_EXPORT bool GetAdmnConEventLogDir(char16_t* pwszBuffer, int nSize);        /* 6 */
ORV_EXPORT bool GetAdmnConClientBuildDir(char16_t* pwszBuffer, int nSize);     /* 7 */
ORV_EXPORT bool GetAdmnConTempDir(char16_t* pwszBuffer, int nSize);            /* 8 */
ORV_EXPORT bool GetAdmnConWebConsoleRootDir(char16_t* pwszBuffer, int nSize);  /* 9 */
ORV_EXPORT bool GetAdmnConWebConsolePageDir(char16_t* pwszBuffer, int nSize);  /* 10 */
ORV_EXPORT bool GetAdmnConWebConsoleTempDir(char16_t* pwszBuffer, int nSize);  /* 27 */

/* ---- Options ------------------------------------------------------------- */
ORV_EXPORT bool GetAgentServerStartUpOptions(AGENT_SERVER_STARTUP_OPTIONS* pOptions); /* 14 */
ORV_EXPORT bool SetAdmnConCgiCurrentPort(uint16_t wPort);                      /* 15 */
ORV_EXPORT bool GetAdmnConCgiCurrentPort(uint16_t* pwPort);                    /* 16 */
ORV_EXPORT bool SetAdmnConRedirectionInfo(const char16_t* pcwszServerName,
                                          uint16_t wPort);                     /* 18 */
ORV_EXPORT bool GetAdmnConIsRedirectionEnabled(void);                          /* 19 */
/* dwCapacity is in characters. */
ORV_EXPORT bool GetAdmnConRedirectionInfo(char16_t* pwszServerName,
                                          uint32_t dwCapacity,
                                          uint16_t* pwPort);                   /* 20 */
ORV_EXPORT bool GetAdmnConUpToDateHours(uint32_t* pdwHours);                   /* 21 */
ORV_EXPORT bool GetAdmnConCGIConnectionMode(uint32_t* pdwMode);                /* 22 */
ORV_EXPORT bool GetResetVirusCountLimit(uint32_t* pdwLimit);                   /* 23 */
ORV_EXPORT bool GetAdmnConSpecialDatVersion(uint16_t* pwMajor, uint16_t* pwMinor); /* 25 */
ORV_EXPORT bool SetAdmnConSpecialDatVersion(uint16_t wMajor, uint16_t wMinor); /* 26 */
ORV_EXPORT bool GetAVTypeAndDisplaySettings(uint8_t* pbyType, uint8_t* pbyDisplay); /* 28 */
/* nWideSize and nNarrowSize are the buffers' sizes in bytes. */
ORV_EXPORT bool GetAdmnConServerAddress(char16_t* pwszAddress, int nWideSize,
                                        char* pszAddress, int nNarrowSize);    /* 29 */
ORV_EXPORT bool GetServerCloudStartUpOptions(uint16_t* pwRpTaskThreadCount,
                                             uint16_t* pwCpTaskThreadCount);   /* 30 */
ORV_EXPORT bool GetDBConnectionObjectLimit(int nType, uint32_t* pdwLimit);     /* 34 */
ORV_EXPORT bool SetDBConnectionObjectLimit(int nType, uint32_t dwLimit);       /* 35 */
ORV_EXPORT bool GetMaxAVThrottleLimit(uint32_t* pdwLimit);                     /* 36 */
ORV_EXPORT bool GetAVThrottleNoRecordTimeInterval(uint32_t* pdwInterval);      /* 37 */
ORV_EXPORT bool GetAVThrottleHaveRecordTimeInterval(uint32_t* pdwInterval);    /* 38 */
ORV_EXPORT bool GetAVThrottleOffLineClientDeleteInterval(uint32_t* pdwInterval); /* 39 */

/* ---- Log options, web console, roaming information ----------------------- */
ORV_EXPORT bool SetAdmnConAdmnSrvLogOptions(void);                             /* 12 */
ORV_EXPORT bool SetAdmnConWebConLogOptions(void);                              /* 13 */
ORV_EXPORT bool SetORVRemoteInstallLogOptions(void);                           /* 31 */
ORV_EXPORT bool GetAdmnConWebIsHTTPSMode(void);                                /* 17 */
/* dwSize is the size of pszUrl in bytes. */
ORV_EXPORT bool GetAdmnConPageDirUrl(char* pszUrl, uint32_t dwSize);           /* 11 */
ORV_EXPORT bool GetAdmnConWebPort(uint16_t* pwPort, uint8_t* pbyIsHttps);      /* 32 */
/* dwCapacity is in characters. */
ORV_EXPORT bool GetWebVirtualDirectoryNameW(char16_t* pwszName,
                                            uint32_t dwCapacity);              /* 33 */
ORV_EXPORT bool GetRoamingInfo(const char16_t* pcwszFilePath,
                               ROAMING_INFO* pInfo, uint32_t* pdwError);       /* 24 */

#ifdef __cplusplus
}
#endif

#endif
