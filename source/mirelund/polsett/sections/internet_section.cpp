/*
 * Reads and writes two tables that hold one row per policy: the external-drive switches and the
 * endpoints' proxy settings. Each table is described by a column list and a MainTable holding a
 * whole-row select, a PolicyId probe, an update and an insert. The exported functions pass these
 * to the frame's ReadMainRow or WriteMainRow, inside RunReader for reads and inside RunWriter, on
 * the caller's connection, for writes. InternetStoredTables exposes the same column lists by table
 * name.
 */
#include "polsett/sections/internet_section.h"

#include "polsett/exports/cipher_column.h"
#include "polsett/frame/columns.h"
#include "polsett/frame/section_rows.h"
#include "polsett/frame/stored_tables.h"

namespace {

// Column order matches the update's placeholders and the insert's placeholders after PolicyId.
const FieldColumn kExternalDriveColumns[] = {
    POLSETT_FIELD(EXTERNALDRIVESDEVICES_SETTINGS, ScanExternalDrives),
    POLSETT_FIELD(EXTERNALDRIVESDEVICES_SETTINGS, AutorunProtection),
    POLSETT_FIELD(EXTERNALDRIVESDEVICES_SETTINGS, ScanMobiles),
};

constexpr polsett::MainTable kExternalDriveMain = {
    "ExternalDriveSettings", "select * from ExternalDriveSettings where PolicyId=%d;",
    "select PolicyId from ExternalDriveSettings where PolicyId=%d;",
    "update ExternalDriveSettings set ScanExternalDrives=%d,AutorunProtection=%d,ScanMobiles=%d "
    "where PolicyId=%d;",
    "insert into ExternalDriveSettings (PolicyId,ScanExternalDrives,AutorunProtection,ScanMobiles "
    ") values (%d, %d, %d, %d);"};

// The three text fields are WCHAR arrays bound to %Q placeholders. Password is a cipher column:
// the record's clear text is enciphered for the write and deciphered on the read, and a failure
// either way fails the call with 1.
const FieldColumn kInternetColumns[] = {
    POLSETT_FIELD(INTERNET_SETTINGS, ProxyStatus),
    POLSETT_FIELD(INTERNET_SETTINGS, ProxyType),
    POLSETT_FIELD(INTERNET_SETTINGS, ProxyServer).LogNull(),
    POLSETT_FIELD(INTERNET_SETTINGS, ProxyPort),
    POLSETT_FIELD(INTERNET_SETTINGS, UserName).LogNull(),
    POLSETT_CIPHERED(INTERNET_SETTINGS, Password).LogNull(),
    POLSETT_FIELD(INTERNET_SETTINGS, AddAsException),
};

// Password is sixth both in the column list and in the update's SET list, so the two orders must
// stay in step for the enciphered text to land in the Password column.
constexpr polsett::MainTable kInternetMain = {
    "InternetSettings", "select * from InternetSettings where PolicyId=%d;",
    "select PolicyId from InternetSettings where PolicyId=%d;",
    "update InternetSettings set ProxyStatus=%d,ProxyType=%d,ProxyServer=%Q,ProxyPort=%d,"
    "UserName=%Q,Password=%Q,AddAsException=%d where PolicyId=%d;",
    "insert into InternetSettings (PolicyId,ProxyStatus,ProxyType,ProxyServer,ProxyPort,UserName,"
    "Password,AddAsException ) values (%d, %d, %d, %Q, %d, %Q, %Q, %d);"};

}  // namespace

BOOL GetExternalDriveSetting(EXTERNALDRIVESDEVICES_SETTINGS* pExtDrvSett, WORD wPolicyId,
                             DWORD* pdwError) {
  return polsett::RunReader(DBLOG_HERE, polsett::kOneLine, pdwError,
                            [&](polsett::SectionCall& call) {
                              return polsett::ReadMainRow(call, kExternalDriveMain, wPolicyId,
                                                          {{kExternalDriveColumns, pExtDrvSett}});
                            });
}

BOOL SetExternalDriveSetting(CppSQLite3DB* pDB, const EXTERNALDRIVESDEVICES_SETTINGS* pExtDrvSett,
                             WORD wPolicyId, DWORD* pdwError) {
  return polsett::RunWriter(DBLOG_HERE, polsett::kOneLine, pDB, pdwError,
                            [&](polsett::SectionCall& call) {
                              return polsett::WriteMainRow(call, kExternalDriveMain, wPolicyId,
                                                           {{kExternalDriveColumns, pExtDrvSett}});
                            });
}

BOOL GetInternetSetting(INTERNET_SETTINGS* pInternetSett, WORD wPolicyId, DWORD* pdwError) {
  return polsett::RunReader(DBLOG_HERE, polsett::kOneLine, pdwError,
                            [&](polsett::SectionCall& call) {
                              return polsett::ReadMainRow(call, kInternetMain, wPolicyId,
                                                          {{kInternetColumns, pInternetSett}});
                            });
}

BOOL SetInternetSetting(CppSQLite3DB* pDB, const INTERNET_SETTINGS* pInternetSett, WORD wPolicyId,
                        DWORD* pdwError) {
  return polsett::RunWriter(DBLOG_HERE, polsett::kOneLine, pDB, pdwError,
                            [&](polsett::SectionCall& call) {
                              return polsett::WriteMainRow(call, kInternetMain, wPolicyId,
                                                           {{kInternetColumns, pInternetSett}});
                            });
}

// Each table stores its single column list.
polsett::StoredTables polsett::InternetStoredTables() {
  return {{kExternalDriveMain.pszName, {kExternalDriveColumns}},
          {kInternetMain.pszName, {kInternetColumns}}};
}
