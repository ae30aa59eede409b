// The MySQL connection settings: one record in the one row of MySqlSettings
// in "hestoril.db", stored in the text form with its password enciphered.
#include <algorithm>
#include <cstring>
#include <string>

#include "shared/dbcipher.h"
#include "shared/dblog.h"
#include "shared/dbscope.h"
#include "shared/exportguard.h"
#include "shared/fieldtext.h"
#include "internal/internal.h"
#include "msqlpool/msqlpool.h"
#include "shared/exportentry.h"
#include "shared/sqlformat.h"

namespace {

// The stored password field holds at most this many characters of cipher
// text and its terminator.
const size_t kMaxStoredPassword = sizeof(MYSQL_SETTINGS::password) - 1;

void SetField(char* pField, size_t nSize, const std::string& strText) {
  std::memset(pField, 0, nSize);
  std::memcpy(pField, strText.data(), std::min(strText.size(), nSize - 1));
}

// Reads the stored record into stRecord; false with *pdwError set when there
// is none.
bool ReadStoredRecord(MYSQL_SETTINGS& stRecord, DWORD* pdwError) {
  dbscope::CSqliteFile db;
  if (!db.Open(DB_TYPE_ADMIN_SETTINGS, pdwError)) {
    DBLOG(DBLOG_ERROR, "OpenDatabase Failed");
    return false;
  }
  try {
    if (!db.get()->hasTable("MySqlSettings")) {
      DBLOG(DBLOG_ERROR, "Table Not Present:");
      *pdwError = ERR_MIRELUND_NO_TABLE;
      return false;
    }
    CppSQLite3Table table = db.get()->loadTable("select * from MySqlSettings;");
    if (table.numRows() == 0) {
      DBLOG(DBLOG_ERROR, "TABLE_NAME_MYSQL_SETTINGS Table is Empty");
      *pdwError = ERR_MIRELUND_NO_RECORD;
      return false;
    }
    table.setRow(0);
    CppSQLite3BlobBuffer blob;
    blob.setEncoded(table.getStringField("Settings"));
    const unsigned char* pBytes = blob.getBinary();
    const size_t nBytes = std::min(static_cast<size_t>(blob.binaryLength()), sizeof(stRecord));
    std::memcpy(&stRecord, pBytes, nBytes);
  } catch (CppSQLite3Exception& e) {
    DBLOG(DBLOG_ERROR, "CppSQLite3Exception: %s.", e.message());
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  }
  return true;
}

bool GetMySqlSettings(MYSQL_SETTINGS* pSettings, DWORD* pdwError) {
  // The record is read and deciphered aside: a failure part-way leaves the
  // caller's record as it was.
  MYSQL_SETTINGS stRecord;
  if (!ReadStoredRecord(stRecord, pdwError)) return false;
  std::string strPlain;
  const std::string strCipher = FieldText(stRecord.password, sizeof(stRecord.password));
  const bool bDeciphered = DecryptData(strCipher.c_str(), strPlain);
  // Cipher text is no password: a record that does not decipher is handed
  // out with an empty one.
  SetField(stRecord.password, sizeof(stRecord.password), bDeciphered ? strPlain : std::string());
  std::memcpy(pSettings, &stRecord, sizeof(stRecord));
  if (!bDeciphered) {
    DBLOG(DBLOG_ERROR, "DecryptDataW() failed for DBGetmysqlsettings...");
    return false;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  return true;
}

bool SetMySqlSettings(MYSQL_SETTINGS* pSettings, DWORD* pdwError) {
  // Encipher first: a password whose cipher text does not fit the stored
  // field would come back undecipherable, so it is refused before anything
  // is written.
  std::string strCipher;
  const std::string strPlain = FieldText(pSettings->password, sizeof(pSettings->password));
  if (!EncryptData(strPlain.c_str(), strCipher)) {
    DBLOG(DBLOG_ERROR, "EncryptDataW() Failed for set mysqlsettings");
    return false;
  }
  if (strCipher.size() > kMaxStoredPassword) {
    DBLOG(DBLOG_ERROR, "Enciphered password too long (%d > %d).",
          static_cast<int>(strCipher.size()), static_cast<int>(kMaxStoredPassword));
    return false;
  }
  MYSQL_SETTINGS stStored;
  std::memcpy(&stStored, pSettings, sizeof(stStored));
  SetField(stStored.password, sizeof(stStored.password), strCipher);

  dbscope::CSqliteFile db;
  if (!db.Open(DB_TYPE_ADMIN_SETTINGS, pdwError)) {
    DBLOG(DBLOG_ERROR, "OpenDatabase Failed");
    return false;
  }
  try {
    dbscope::CSqliteTransaction transaction(db.get());
    if (db.get()->hasTable("MySqlSettings")) {
      DBLOG(DBLOG_INFO, "Table Already Present. so deleting settings..");
      db.get()->runStatement("delete from MySqlSettings;");
    } else {
      db.get()->runStatement("create table IF NOT EXISTS MySqlSettings (Settings blob );");
    }
    CppSQLite3BlobBuffer blob;
    std::memcpy(blob.allocBuffer(sizeof(stStored)), &stStored, sizeof(stStored));
    mirelund_sql::SqlText sql;
    db.get()->runStatement(sql.Format("insert into MySqlSettings values (%Q);", blob.getEncoded()));
    transaction.Commit();
  } catch (CppSQLite3Exception& e) {
    DBLOG(DBLOG_ERROR, "CppSQLite3Exception: %s.", e.message());
    *pdwError = ERR_MIRELUND_QUERY;
    return false;
  }
  *pdwError = ERR_MIRELUND_SUCCESS;
  return true;
}

// The checks both exports share; *pdwError is 1 from here on.
bool CheckArguments(const MYSQL_SETTINGS* pSettings, DWORD* pdwError) {
  if (!exportentry::Open(DBLOG_HERE, pdwError, {pSettings},
                         exportentry::kOpening.Entry(exportentry::kNoEntry)
                             .Preset()
                             .Missing("NULL parameter received.")))
    return false;
  return true;
}

}  // namespace

bool WINAPI DBGetMySqlSettings(MYSQL_SETTINGS* pSettings, DWORD* pdwError) {
  return GuardedExport("DBGetMySqlSettings", pdwError, [&] {
    return CheckArguments(pSettings, pdwError) && GetMySqlSettings(pSettings, pdwError);
  });
}

bool WINAPI DBSetMySqlSettings(MYSQL_SETTINGS* pSettings, DWORD* pdwError) {
  return GuardedExport("DBSetMySqlSettings", pdwError, [&] {
    return CheckArguments(pSettings, pdwError) && SetMySqlSettings(pSettings, pdwError);
  });
}
