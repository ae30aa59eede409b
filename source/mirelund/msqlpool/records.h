// The MySQL connection settings the pool reads from "hestoril.db".
#ifndef MIRELUND_MSQLPOOL_RECORDS_H
#define MIRELUND_MSQLPOOL_RECORDS_H

#include <platform/types.h>

#include <cstddef>

#pragma pack(push, 1)
// Kept byte for byte (with the password enciphered) in the one row of
// MySqlSettings in "hestoril.db".
struct MYSQL_SETTINGS {
  DWORD port;          // 0: the client library's default
  char user[100];
  char password[100];  // plain in memory, enciphered text when stored
  char server[260];
  BYTE reserved[520];  // only stored
  char database[100];

  MYSQL_SETTINGS();
};
#pragma pack(pop)
static_assert(sizeof(MYSQL_SETTINGS) == 1084, "MYSQL_SETTINGS is a stored record");
static_assert(offsetof(MYSQL_SETTINGS, password) == 104, "MYSQL_SETTINGS layout");
static_assert(offsetof(MYSQL_SETTINGS, server) == 204, "MYSQL_SETTINGS layout");
static_assert(offsetof(MYSQL_SETTINGS, reserved) == 464, "MYSQL_SETTINGS layout");
static_assert(offsetof(MYSQL_SETTINGS, database) == 984, "MYSQL_SETTINGS layout");

#endif
