// Small pieces the policy and group code shares: scoped handles and
// transactions for both back ends, the text form of names and blocks, and
// the copies between stored values and the packed record fields.
#ifndef MIRELUND_GRPPOL_UTIL_H
#define MIRELUND_GRPPOL_UTIL_H

#include <platform/win32.h>

#include <cstddef>
#include <string>

#include "CppMySql.h"
#include "CppSQLite3.h"

namespace grppol {

// A pooled MySQL handle, taken by Open and given back when the scope ends.
class CMySqlHandle {
 public:
  CMySqlHandle() = default;
  CMySqlHandle(const CMySqlHandle&) = delete;
  CMySqlHandle& operator=(const CMySqlHandle&) = delete;
  ~CMySqlHandle() { Release(); }

  // OpenMySQLDatabase; on failure the open has already given the
  // connection back and pdwError holds its code.
  bool Open(DWORD* pdwError);
  void Release();
  CppMySqlDB* Get() { return &m_db; }

 private:
  CppMySqlDB m_db;
  bool m_bOpen = false;
};

// A private connection to "rizuvu.db", closed when the scope ends.
class CRizuvuConnection {
 public:
  CRizuvuConnection() = default;
  CRizuvuConnection(const CRizuvuConnection&) = delete;
  CRizuvuConnection& operator=(const CRizuvuConnection&) = delete;
  ~CRizuvuConnection() { Close(); }

  bool Open(DWORD* pdwError);
  void Close();
  CppSQLite3DB* Get() { return &m_db; }

 private:
  CppSQLite3DB m_db;
  bool m_bOpen = false;
};

// "BEGIN IMMEDIATE TRANSACTION;" until Commit; "ROLLBACK;" when the scope
// ends first (also through an exception).
class CSqliteTransaction {
 public:
  explicit CSqliteTransaction(CppSQLite3DB* pDB);
  CSqliteTransaction(const CSqliteTransaction&) = delete;
  CSqliteTransaction& operator=(const CSqliteTransaction&) = delete;
  ~CSqliteTransaction();
  void Commit();

 private:
  CppSQLite3DB* m_pDB;
  bool m_bOpen = false;
};

// "start transaction;" until Commit ("commit;"); "rollback; " otherwise.
class CMySqlTransaction {
 public:
  explicit CMySqlTransaction(CppMySqlDB* pHandle);
  CMySqlTransaction(const CMySqlTransaction&) = delete;
  CMySqlTransaction& operator=(const CMySqlTransaction&) = delete;
  ~CMySqlTransaction();
  void Commit();
  // Rolls back now (the destructor then does nothing).
  void Rollback();

 private:
  CppMySqlDB* m_pHandle;
  bool m_bOpen = false;
};

// A prepared MySQL statement on a handle's connection, closed with the
// scope. Execute reports the outcome of BindAndExecute.
class CMySqlPrepared {
 public:
  CMySqlPrepared(CppMySqlDB* pHandle, const char* pszSql);
  bool Execute(const std::vector<BIND_PARAM>& vecParams);

 private:
  CppMySqlStatement m_statement;
};

// The length of a zero-terminated UTF-16 field of cchField characters
// (cchField when it holds no terminator).
size_t WideFieldLength(const void* pvField, size_t cchField);
// The text of such a field.
std::u16string WideFieldText(const void* pvField, size_t cchField);
// Copies a text into a field of cchField characters: at most cchField - 1
// characters and always a terminator; the rest of the field is zero.
void SetWideField(void* pvField, size_t cchField, const std::u16string& wstrText);

// The text form of a name: its UTF-16 code units without the terminator.
std::string EncodeWideText(const std::u16string& wstrText);
// The text form of cbBytes raw bytes.
std::string EncodeBytes(const void* pvBytes, size_t cbBytes);
// Decodes a stored text form into a zeroed field of cbField bytes (at most
// cbField bytes). With bText the last UTF-16 unit of the field is kept zero,
// so that the field always holds a terminated text. A null value leaves the
// field zero; a malformed one throws CppSQLite3Exception.
void DecodeToField(const char* pszEncoded, void* pvField, size_t cbField, bool bText);
// A stored name as text (an empty text for NULL).
std::u16string DecodeWideText(const char* pszEncoded);

// UTF-8 text into a UTF-16 field of cchField characters; a text that can't
// be converted or doesn't fit leaves the field empty (false).
bool Utf8ToWideField(const char* pszText, void* pvField, size_t cchField);
// UTF-16 text as UTF-8; false when it can't be converted.
bool WideToUtf8(const std::u16string& wstrText, std::string& strOut);

// Text with its terminator into a char field: at most cbField - 1
// characters, the rest zero. A null text gives an empty field.
void SetCharField(char* pszField, size_t cbField, const char* pszText);

// The decimal value of a stored id text (0 for NULL or no digits).
long long ParseDecimal(const char* pszText);

}  // namespace grppol

#endif
