// Time, thread and process ids, the last error, the environment and GUIDs.
#ifndef ORV_PLATFORM_MISC_H
#define ORV_PLATFORM_MISC_H

#include "platform/types.h"

typedef struct _GUID {
  DWORD Data1;
  WORD Data2;
  WORD Data3;
  BYTE Data4[8];
} GUID, UUID;
static_assert(sizeof(GUID) == 16, "GUID");

typedef LONG RPC_STATUS;
typedef unsigned char* RPC_CSTR;
#define RPC_S_OK 0
#define RPC_S_OUT_OF_MEMORY 14
#define RPC_S_INVALID_ARG 87

extern "C" {

PLATFORM_API void GetLocalTime(LPSYSTEMTIME st);
PLATFORM_API void GetSystemTime(LPSYSTEMTIME st);  // UTC
PLATFORM_API void GetSystemTimeAsFileTime(LPFILETIME ft);
// Years 1601 to 30827; FALSE with ERROR_INVALID_PARAMETER otherwise.
PLATFORM_API BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME ft);
PLATFORM_API BOOL FileTimeToSystemTime(const FILETIME* ft, LPSYSTEMTIME st);

PLATFORM_API DWORD GetCurrentThreadId(void);   // the kernel thread id
PLATFORM_API DWORD GetCurrentProcessId(void);
PLATFORM_API DWORD GetLastError(void);         // per thread
PLATFORM_API void SetLastError(DWORD error);
PLATFORM_API void Sleep(DWORD milliseconds);
PLATFORM_API ULONGLONG GetTickCount64(void);

// Windows semantics: the length without the terminator when the value fits,
// else the size needed with it; 0 with ERROR_ENVVAR_NOT_FOUND when unset.
PLATFORM_API DWORD GetEnvironmentVariableW(LPCWSTR name, LPWSTR buffer, DWORD size);
PLATFORM_API DWORD GetEnvironmentVariableA(LPCSTR name, LPSTR buffer, DWORD size);

// A random (version 4, variant 1) GUID from the kernel's random source.
PLATFORM_API HRESULT CoCreateGuid(GUID* guid);
// "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx" in lower case, freed with
// RpcStringFreeA (which nulls the pointer).
PLATFORM_API RPC_STATUS UuidToStringA(const UUID* uuid, RPC_CSTR* text);
PLATFORM_API RPC_STATUS RpcStringFreeA(RPC_CSTR* text);

}  // extern "C"

#endif
