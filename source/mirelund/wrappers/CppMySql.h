// Thin layer of the database library over MySQL++ and the Connector/C
// prepared-statement calls: a connection handle that runs SQL texts, a
// stored result with a current row, and a prepared-statement holder.
//
// Callers format their statements with the SQLite printf, whose literals
// are standard SQL (a quote doubled, a backslash a plain character), and
// never double backslashes themselves: CppMySqlDB doubles every backslash
// of a text before it sends it while the server's SQL mode reads
// backslashes as escapes, and sends the text as it is under
// NO_BACKSLASH_ESCAPES, so a literal stores the same text in both modes.
#ifndef MIRELUND_CPPMYSQL_H
#define MIRELUND_CPPMYSQL_H

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <mysql++.h>
#include <mysql.h>

#include "wrappers/MySqlResult.h"

// The errors this layer finds itself. MySQL++ keeps the constructor of its
// base exception protected, so the layer raises this thin subclass; callers
// catch mysqlpp::Exception as for every other MySQL++ failure.
class CppMySqlException : public mysqlpp::Exception {
 public:
  explicit CppMySqlException(const char* pszText) : mysqlpp::Exception(pszText) {}
};

class CppMySqlTable;

// How long a MySQL connection waits for the server, in seconds: for the
// connection and its handshake, and for each read or write of a statement.
// Installation settings (environment variables ORV_MYSQL_CONNECT_TIMEOUT,
// ORV_MYSQL_READ_TIMEOUT and ORV_MYSQL_WRITE_TIMEOUT, whole seconds); a
// missing value gives the default, a value that is not a whole number from
// 1 to 3600 gives the default with a log line.
struct MYSQL_TIMEOUTS {
  unsigned int uConnectSeconds;
  unsigned int uReadSeconds;
  unsigned int uWriteSeconds;
};
const unsigned int kDefaultConnectTimeoutSeconds = 10;
const unsigned int kDefaultReadWriteTimeoutSeconds = 30;
MYSQL_TIMEOUTS MySqlTimeouts();

// A setting that MySqlTimeouts cannot use is reported through this hook,
// under the place it was found at: the wrappers sit below the library's log,
// so the pool, which logs, sets the hook before its first connection.
struct MySqlTimeoutSite {
  const char* pszFunction;
  const char* pszUnit;
  unsigned int uLine;
};
using MySqlTimeoutReport = void (*)(const MySqlTimeoutSite& site, const char* pszName,
                                    unsigned long ulMaxSeconds, unsigned int uDefaultSeconds);
void SetMySqlTimeoutReport(MySqlTimeoutReport pfnReport);

// A handle on one MySQL connection. Only the connection pool opens
// connections; a handle that carries a pooled connection never owns it.
class CppMySqlDB {
 public:
  CppMySqlDB() = default;
  ~CppMySqlDB();
  CppMySqlDB(const CppMySqlDB&) = delete;
  CppMySqlDB& operator=(const CppMySqlDB&) = delete;

  // Connects with the installation's timeouts (MySqlTimeouts), so that a
  // server that stops answering fails a call instead of holding it.
  bool connect(const char* pszDatabase, const char* pszServer, const char* pszUser,
               const char* pszPassword, unsigned int uPort);

  CppMySqlTable runQuery(const char* pszSql);
  int runScalar(const char* pszSql);
  int runStatement(const char* pszSql);

  mysqlpp::Connection* connection() const { return m_pConnection; }
  // A connection taken (or given back, with null) starts sound.
  void setConnection(mysqlpp::Connection* pConnection) {
    m_pConnection = pConnection;
    m_bBroken = false;
  }
  bool ownsConnection() const { return m_bOwnsConnection; }

  // True once a call on the connection failed in the client library itself
  // (IsClientFailure: out of memory, the network, commands out of sync) or
  // left an answer of the server unread. The connection may then be out of
  // step with the server, and a later statement would take an earlier
  // answer for its own: the handle refuses every further statement, and the
  // pool closes the connection when it is given back.
  bool broken() const { return m_bBroken; }
  void markBroken() { m_bBroken = true; }

 private:
  // Sends the text, its backslashes doubled when the connection's SQL mode
  // asks for it; a refusal throws.
  void send(MYSQL* pMysql, const char* pszSql);
  mysqlpp::Connection* checkedConnection() const;
  // Runs a text: read takes its first result; the rest are read to the end.
  template <typename Read>
  auto exchange(const char* pszSql, Read read) -> decltype(read(nullptr));

  bool m_bOwnsConnection = false;
  bool m_bBroken = false;
  mysqlpp::Connection* m_pConnection = nullptr;
};

// Whether a failed call of the client library failed in the library itself
// rather than by a refusal of the server: its code is one of the library's
// own (its CR_ codes, and MariaDB's further client codes), or none at all
// (some of its failures, a failed allocation among them, set no code).
bool IsClientFailure(unsigned int uErrno);

std::string EscapeBackslashes(const char* pszText);

// Whether the connection's SQL mode reads a backslash in a literal as an
// escape (as the client library's own escaping finds it).
bool BackslashesEscape(MYSQL* pMysql);

typedef void (*RECORDSET_CALLBACK)(uint32_t dwUserValue, class IRecordSet* pRecordSet,
                                   uint8_t bPrevFlag);

// The interface of a stored result. The order of the virtual functions is
// part of the interface; it has no virtual destructor (results live on the
// caller's stack as CppMySqlTable objects).
class IRecordSet {
 public:
  virtual int fieldCount() = 0;                                                // 0
  virtual int numRows() = 0;                                                   // 1
  virtual const char* nameOfField(int nCol) = 0;                               // 2
  virtual const char* fieldText(const char* pszField) = 0;                     // 3
  virtual const char* fieldText(int nCol) = 0;                                 // 4
  virtual int getIntField(const char* pszField, int nNullValue = 0) = 0;       // 5
  virtual int getIntField(int nCol, int nNullValue = 0) = 0;                   // 6
  virtual double getFloatField(const char* pszField, double fNullValue = 0) = 0;  // 7
  virtual double getFloatField(int nCol, double fNullValue = 0) = 0;           // 8
  virtual const char* getStringField(const char* pszField,
                                     const char* pszNullValue = "") = 0;       // 9
  virtual const char* getStringField(int nCol, const char* pszNullValue = "") = 0;  // 10
  virtual bool fieldIsNull(const char* pszField) = 0;                          // 11
  virtual bool fieldIsNull(int nCol) = 0;                                      // 12
  virtual void setRow(int nRow) = 0;                                           // 13
  virtual int getIntField(int nRow, const char* pszField, int nNullValue) = 0;  // 14
  virtual int getIntField(int nRow, int nCol, int nNullValue) = 0;             // 15
  virtual int64_t getInt64Field(int nRow, const char* pszField, int nNullValue) = 0;  // 16
  virtual int64_t getInt64Field(int nRow, int nCol, int nNullValue) = 0;       // 17
  virtual const char* getStringField(int nRow, const char* pszField,
                                     const char* pszNullValue) = 0;            // 18
  virtual const char* getStringField(int nRow, int nCol, const char* pszNullValue) = 0;  // 19
  virtual int reservedOp1(int nRow, const char* pszField, void* pArg) = 0;     // 20
  virtual int reservedOp1(int nRow, int nCol, void* pArg) = 0;                 // 21
  virtual int reservedOp2(int nRow, const char* pszField, void* pArg) = 0;     // 22
  virtual int reservedOp2(int nRow, int nCol, void* pArg) = 0;                 // 23
  virtual int reservedOp3(int nRow, const char* pszField, void* pArg) = 0;     // 24
  virtual int reservedOp3(int nRow, int nCol, void* pArg) = 0;                 // 25
  virtual int reservedOp4(int nRow, const char* pszField, void* pArg, int nArg) = 0;  // 26
  virtual int reservedOp4(int nRow, int nCol, void* pArg, int nArg) = 0;       // 27
  virtual const char* getDateTimeString(int nRow, const char* pszField, char* pszBuffer,
                                        int nSize, const char* pszNullText) = 0;  // 28
  virtual const char* getDateTimeString(int nRow, int nCol, char* pszBuffer, int nSize,
                                        const char* pszNullText) = 0;          // 29
  virtual const char* reservedOp5(int nRow, const char* pszField, const char* pszArg,
                                  int nArg, const char* pszArg2) = 0;          // 30
  virtual const char* reservedOp5(int nRow, int nCol, const char* pszArg, int nArg,
                                  const char* pszArg2) = 0;                    // 31
  virtual const char* reservedOp6(int nRow, const char* pszField, const char* pszArg,
                                  int nArg, const char* pszArg2) = 0;          // 32
  virtual const char* reservedOp6(int nRow, int nCol, const char* pszArg, int nArg,
                                  const char* pszArg2) = 0;                    // 33
  virtual void invokeCallback() = 0;                                           // 34
  virtual void setCallbackFlag() = 0;                                          // 35

 protected:
  ~IRecordSet() = default;
};

class CppMySqlTable : public IRecordSet {
 public:
  CppMySqlTable() = default;
  CppMySqlTable(const CppMySqlTable& other) = default;
  // Keeps this table's current row and text; takes everything else.
  CppMySqlTable& operator=(const CppMySqlTable& other);
  ~CppMySqlTable() = default;

  int fieldCount() override;
  int numRows() override;
  const char* nameOfField(int nCol) override;
  const char* fieldText(const char* pszField) override;
  const char* fieldText(int nCol) override;
  int getIntField(const char* pszField, int nNullValue = 0) override;
  int getIntField(int nCol, int nNullValue = 0) override;
  double getFloatField(const char* pszField, double fNullValue = 0) override;
  double getFloatField(int nCol, double fNullValue = 0) override;
  const char* getStringField(const char* pszField, const char* pszNullValue = "") override;
  const char* getStringField(int nCol, const char* pszNullValue = "") override;
  bool fieldIsNull(const char* pszField) override;
  bool fieldIsNull(int nCol) override;
  void setRow(int nRow) override;
  int getIntField(int nRow, const char* pszField, int nNullValue) override;
  int getIntField(int nRow, int nCol, int nNullValue) override;
  int64_t getInt64Field(int nRow, const char* pszField, int nNullValue) override;
  int64_t getInt64Field(int nRow, int nCol, int nNullValue) override;
  const char* getStringField(int nRow, const char* pszField, const char* pszNullValue) override;
  const char* getStringField(int nRow, int nCol, const char* pszNullValue) override;
  int reservedOp1(int, const char*, void*) override { return 0; }
  int reservedOp1(int, int, void*) override { return 0; }
  int reservedOp2(int, const char*, void*) override { return 0; }
  int reservedOp2(int, int, void*) override { return 0; }
  int reservedOp3(int, const char*, void*) override { return 0; }
  int reservedOp3(int, int, void*) override { return 0; }
  int reservedOp4(int, const char*, void*, int) override { return 0; }
  int reservedOp4(int, int, void*, int) override { return 0; }
  const char* getDateTimeString(int nRow, const char* pszField, char* pszBuffer, int nSize,
                                const char* pszNullText) override;
  const char* getDateTimeString(int nRow, int nCol, char* pszBuffer, int nSize,
                                const char* pszNullText) override;
  const char* reservedOp5(int, const char*, const char* pszArg, int, const char*) override {
    return pszArg;
  }
  const char* reservedOp5(int, int, const char* pszArg, int, const char*) override {
    return pszArg;
  }
  const char* reservedOp6(int, const char*, const char*, int, const char*) override {
    return m_strReserved.c_str();
  }
  const char* reservedOp6(int, int, const char*, int, const char*) override {
    return m_strReserved.c_str();
  }
  void invokeCallback() override;
  void setCallbackFlag() override { m_bPending = 1; }

  int fieldLength(const char* pszField);
  int fieldLength(int nCol);
  // The values of the current row, for readers that take many of its
  // columns by index (each below fieldCount()); throws as a read does when
  // the current row is past the rows.
  MYSQL_ROW currentValues() const { return currentRow(); }
  // Makes a stored result (mysql_store_result, null for none) the table's;
  // it is freed when the last table holding it goes.
  void assignResult(MySqlResultPtr result);

  // The column of every name of a reader's fixed list of columns (-1 where
  // the result has none), resolved once per result: items is a static
  // array whose elements name their column in pszColumn.
  template <class Item, size_t N>
  const int* columnsOf(const Item (&items)[N]) {
    return columnsOf(items, N);
  }
  // The same for the nCount items at pItems, a run of a static array.
  template <class Item>
  const int* columnsOf(const Item* pItems, size_t nCount) {
    return result().columnsOf(pItems, nCount, [](const void* pKey, size_t i) {
      return static_cast<const Item*>(pKey)[i].pszColumn;
    });
  }

 private:
  const CMySqlResult& result() const;
  MYSQL_ROW currentRow() const;
  const char* valueByName(const char* pszField);
  const char* valueByColumn(int nCol);
  const char* formatTime(const char* pszText, char* pszBuffer, int nSize);

  uint32_t m_dwCurrentRow = 0;
  // Shared by the copies of a table: a copy takes the rows, not their bytes.
  std::shared_ptr<const CMySqlResult> m_result;
  // The byte lengths of the values of row m_nLengthsRow, asked for by
  // fieldLength only.
  std::vector<unsigned long> m_lengths;
  int64_t m_nLengthsRow = -1;
  uint8_t m_bPending = 0;
  uint32_t m_dwUserValue = 0;
  RECORDSET_CALLBACK m_pfnCallback = nullptr;
  std::string m_strReserved;
};

// One parameter of a prepared statement, in the order of the '?' marks.
struct BIND_PARAM {
  int type;            // 1 tiny, 2 short, 3 long, 8 long long, 252 blob, 254 string
  const void* buffer;  // the value; a null buffer binds SQL NULL
  unsigned long length;  // byte count, read for type 252 only
};

class CppMySqlStatement {
 public:
  explicit CppMySqlStatement(CppMySqlDB& db);
  ~CppMySqlStatement();
  CppMySqlStatement(const CppMySqlStatement&) = delete;
  CppMySqlStatement& operator=(const CppMySqlStatement&) = delete;

  void close();

  MYSQL* mysql = nullptr;
  MYSQL_STMT* statement = nullptr;
  bool prepared = false;
  // The handle whose connection this is: a client-side error marks it
  // broken, and a broken one runs nothing.
  CppMySqlDB* handle = nullptr;
};

// The client-library connection behind a MySQL++ connection.
MYSQL* GetMysqlPtr(mysqlpp::Connection* pConnection);

bool PrepateStatement(CppMySqlStatement* pHolder, const char* pszSql);
bool BindAndExecute(CppMySqlStatement* pHolder, std::vector<BIND_PARAM> vecParams);

#endif
