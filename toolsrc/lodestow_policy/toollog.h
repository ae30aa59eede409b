// The export tool's own trace file. Every function of the tool keeps one
// CToolLog on its stack, named after itself, and writes through it:
//
//   CToolLog log(u"GetPolicyJsonFromORVServer");
//   log.Write(TOOLLOG_PROGRESS, u"Start");
//   log.Write(TOOLLOG_ERROR, u"DBGetAllPolicies failed Error(%d)", dwError);
//   log.Write(TOOLLOG_ERROR, u"wszJsonExpFile:%s", wstrPath.c_str());
//
// The format follows the platform's UTF-16 printf (platform/format.h): %s
// takes a UTF-16 text, %hs a UTF-8 one, %d/%u/%lu 32-bit values.
//
// A line, UTF-16LE without byte-order mark and without a level:
//   "07-03-25 14:05:09 04711 0001A2B3 lodestow.exe GetPolicyJsonById Start\r\n"
// date ("%d-%m-%y "), time ("%H:%M:%S "), process id ("%05lu "), thread id
// ("%08X "), module ("%12s "), the function name and a blank, the message.
//
// Where the file lives is an installation setting: the environment variable
// ORV_LODESTOW_LOG_FILE, or the build's default (/var/log/orv/lodestow.log) when unset or
// empty. The folder is never created: without it (or with a path of 260
// characters or more, which is refused rather than cut) lines are dropped.
// The file is opened, appended to and closed for each line, under one
// process-wide lock; a new file is readable by its owner only.
#ifndef LODESTOW_TOOLLOG_H
#define LODESTOW_TOOLLOG_H

#include <platform/win32.h>

#include <string>

#define ORV_LODESTOW_LOG_ENV "ORV_LODESTOW_LOG_FILE"
#include <orv_defaults.h>  // ORV_LODESTOW_LOG_DEFAULT

// The two levels the tool writes. A level is written when it has bit 0 or
// bit 1 set; every other level is dropped.
const DWORD TOOLLOG_ERROR = 1;     // failures
const DWORD TOOLLOG_PROGRESS = 2;  // progress

// Parts of a line (CToolLog's parts mask); the tool always writes all six.
const DWORD TOOLLOG_PART_PROCESS = 0x01;
const DWORD TOOLLOG_PART_THREAD = 0x02;
const DWORD TOOLLOG_PART_DATE = 0x04;
const DWORD TOOLLOG_PART_TIME = 0x08;
const DWORD TOOLLOG_PART_MODULE = 0x10;
const DWORD TOOLLOG_PART_FUNCTION = 0x20;
const DWORD TOOLLOG_ALL_PARTS = 0x3F;

// Longest message in characters; a longer one is written as
// "INSUFFICIENT BUFFER." instead.
const size_t TOOLLOG_MAX_MESSAGE = 1023;

#pragma pack(push, 1)
class CToolLog {
public:
  // A null name shows as "UNKNOWN"; a longer name is cut to 259 characters.
  explicit CToolLog(const WCHAR* pwszFunction);

  // Formats and appends one line; nothing for a null format or a level
  // without bit 0 or 1.
  void Write(DWORD dwLevel, const WCHAR* pwszFormat, ...);
  // Appends one line holding the message as it is. "\r\n" ends the line
  // only when the whole message reached the file.
  void AppendLine(const WCHAR* pwszMessage);

private:
  WCHAR m_wszLogPath[MAX_PATH];
  WCHAR m_wszModule[MAX_PATH];
  WCHAR m_wszFunction[MAX_PATH];
  DWORD m_dwParts;
};
#pragma pack(pop)
static_assert(sizeof(CToolLog) == 1564, "CToolLog");

// The process-wide lock of the log file: made on first use, never deleted.
CRITICAL_SECTION& GetToolLogLock();

// The log file's path as the setting gives it, or "" when the setting's
// path is too long to be used (the driver deletes the file at the end of a
// complete run).
std::u16string GetToolLogPath();

#endif
