// Thin C++ layer over SQLite's programming interface: one connection class,
// a first-row cursor, a fully loaded result, prepared statements, the SQL
// text builder (SQLite's printf, also used for the MySQL statements) and the
// binary value holder with the quote-free text form of stored binary values.
//
// Every failure throws CppSQLite3Exception by value; destructors never throw.
#ifndef MIRELUND_CPPSQLITE3_H
#define MIRELUND_CPPSQLITE3_H

#include <platform/io.h>
#include <platform/pinned_file.h>
#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

// Code of every error that the wrapper finds itself (SQLite's own errors
// carry SQLite's result code).
#define CPPSQLITE_ERROR 1000
// When SQLite opened an import file, its path named another file than the
// one pinned and looked at before (CppSQLite3DB::openImportFile, attachTo).
#define CPPSQLITE_OTHER_FILE 1001
// An import file's path is longer than SQLite's own layer takes, and no
// short name that reaches the file could be made for it.
#define CPPSQLITE_PATH_TOO_LONG 1002

// Whether an import file can be changed where it lies, with its journal
// beside it (CppSQLite3DB::inPlaceChange), and if not, why.
enum class CppSQLite3InPlace {
  Possible,
  PathTooLong,         // longer than SQLite's own layer takes: read by a short name
  FileReadOnly,        // SQLite may only read it
  FolderClosed,        // no journal can be made in its folder
  JournalNameTooLong,  // its journal's name is longer than its folder allows
};

class CppSQLite3Exception {
public:
  // The message reads "<code name>[<code>]: <text>"; a null text counts as
  // an empty one.
  CppSQLite3Exception(int nCode, const char* pszText);
  CppSQLite3Exception(const CppSQLite3Exception& other);
  CppSQLite3Exception& operator=(const CppSQLite3Exception& other);
  virtual ~CppSQLite3Exception();

  int code() const { return m_nCode; }
  const char* message() const { return m_pszMessage; }

  static const char* codeAsText(int nCode);

private:
  int m_nCode;
  char* m_pszMessage;
};

// A cursor on the rows of a query, made on its first row. nextRow walks a
// result that is read once, row by row, without loading it as text first
// (CppSQLite3Table does that for the results that are read at random).
// Queries are moved, not copied, so that exactly one of them owns a
// statement.
class CppSQLite3Query {
public:
  CppSQLite3Query();
  CppSQLite3Query(sqlite3* pDB, sqlite3_stmt* pStmt, bool bAtEnd, bool bOwnStmt);
  CppSQLite3Query(CppSQLite3Query&& other) noexcept;
  CppSQLite3Query& operator=(CppSQLite3Query&& other) noexcept;
  CppSQLite3Query(const CppSQLite3Query&) = delete;
  CppSQLite3Query& operator=(const CppSQLite3Query&) = delete;
  virtual ~CppSQLite3Query();

  int fieldCount() const;
  bool atEnd() const;
  int indexOfField(const char* pszName) const;
  // Whether a column has the name, compared as SQL compares names (ASCII
  // case ignored).
  bool hasField(const char* pszName) const;
  int typeOfField(int nCol) const;
  int getIntField(const char* pszName) const;
  int64_t getInt64Field(const char* pszName) const;
  const char* getStringField(const char* pszName) const;
  // The current row's value as text, null for SQL NULL; valid until the
  // next row.
  const char* fieldText(int nCol) const;
  // The value as a 64-bit integer (SQLite's conversion), 0 for SQL NULL.
  int64_t getInt64Field(int nCol) const;
  // The value when it is stored as an integer; false, llValue untouched,
  // for any other type.
  bool integerField(int nCol, int64_t& llValue) const;
  bool fieldIsNull(int nCol) const;
  // Steps to the next row; atEnd() tells when there is none.
  void nextRow();
  void finalize();

private:
  friend class CppSQLite3DB;  // runScalar reads column 0 by index
  void checkVM() const;
  void release() noexcept;

  sqlite3* m_pDB;
  sqlite3_stmt* m_pStmt;
  bool m_bAtEnd;
  int m_nCols;
  bool m_bOwnStmt;
};

// The complete result of a query as text, laid out as sqlite3_get_table
// gives it: a header row of column names, then the values row by row; SQL
// NULL is a null pointer.
class CppSQLite3Table {
public:
  CppSQLite3Table();
  // Takes the cells as one block of std::malloc (CppSQLite3DB::loadTable's).
  CppSQLite3Table(char** paszResults, int nRows, int nCols);
  CppSQLite3Table(CppSQLite3Table&& other) noexcept;
  CppSQLite3Table& operator=(CppSQLite3Table&& other) noexcept;
  CppSQLite3Table(const CppSQLite3Table&) = delete;
  CppSQLite3Table& operator=(const CppSQLite3Table&) = delete;
  virtual ~CppSQLite3Table();

  int fieldCount() const;
  int numRows() const;
  void setRow(int nRow);

  const char* nameOfField(int nCol) const;
  const char* fieldText(int nCol) const;
  const char* fieldText(const char* pszName) const;
  bool fieldIsNull(int nCol) const;
  bool fieldIsNull(const char* pszName) const;
  int getIntField(int nCol) const;
  int getIntField(const char* pszName) const;
  int64_t getInt64Field(int nCol) const;
  int64_t getInt64Field(const char* pszName) const;
  const char* getStringField(int nCol) const;
  const char* getStringField(const char* pszName) const;

  void finalize();

private:
  void checkResults() const;
  int columnOf(const char* pszName) const;

  int m_nCols;
  int m_nRows;
  int m_nCurrentRow;
  char** m_paszResults;
};

// A prepared statement with parameters (1-based indexes).
class CppSQLite3Statement {
public:
  CppSQLite3Statement();
  CppSQLite3Statement(sqlite3* pDB, sqlite3_stmt* pStmt);
  CppSQLite3Statement(CppSQLite3Statement&& other) noexcept;
  CppSQLite3Statement& operator=(CppSQLite3Statement&& other) noexcept;
  CppSQLite3Statement(const CppSQLite3Statement&) = delete;
  CppSQLite3Statement& operator=(const CppSQLite3Statement&) = delete;
  virtual ~CppSQLite3Statement();

  int runStatement();
  // The query borrows the statement; reset or finalize it here.
  CppSQLite3Query runQuery();

  void bind(int nParam, const char* pszValue);
  // The text without a copy: its bytes must stay unchanged until the
  // statement has run with it.
  void bindStatic(int nParam, std::string_view svValue);
  void bind(int nParam, int nValue);
  void bind(int nParam, int64_t llValue);
  void bind(int nParam, const unsigned char* pBytes, int nLen);
  void bind(const char* pszParam, int64_t llValue);
  void bind(const char* pszParam, const unsigned char* pBytes, int nLen);
  int bindParameterIndex(const char* pszParam);

  void reset();
  void finalize();

private:
  void checkDB() const;
  void checkVM() const;
  [[noreturn]] void throwAfterReset();

  sqlite3* m_pDB;
  sqlite3_stmt* m_pStmt;
};

class CppSQLite3DB {
public:
  CppSQLite3DB();
  CppSQLite3DB(const CppSQLite3DB&) = delete;
  CppSQLite3DB& operator=(const CppSQLite3DB&) = delete;
  virtual ~CppSQLite3DB();

  // Path in UTF-8; the file is created when missing.
  void open(const char* pszFile);
  // Path in UTF-8; a missing file fails the open (nothing is created) and
  // every statement that would write fails.
  void openReadOnly(const char* pszFile);
  // A file the caller named, pinned and looked at before (plat::PinnedFile),
  // which the connection holds from now on. SQLite opens it by its path
  // through its own file layer ("unix"), so that it takes the file's own
  // locks, rolls back a hot journal beside it and reads only what was
  // committed; and what it opened is confirmed to be the pinned file. A
  // path longer than that layer takes is opened by a short name that the
  // system resolves to the file's own folder, so its journal is still the
  // one beside it. The file is opened to read and write (a FIFO put over
  // the path meanwhile is then opened without waiting) and only ever read
  // through this connection. Throws SQLITE_CANTOPEN when nothing is pinned
  // or the file cannot be opened, CPPSQLITE_OTHER_FILE when the path named
  // another file by then, CPPSQLITE_PATH_TOO_LONG when the path is too long
  // and no short name reaches the file, and SQLITE_CANTOPEN for a file in
  // WAL mode, which is not read (its commits could not be made with
  // another file's). Such a connection reads for one caller, never for two
  // threads at once: it takes no mutex of SQLite's.
  void openImportFile(plat::PinnedFile file);
  // Whether the import file open here can be changed where it lies, its
  // journal beside it (attachTo), and if not, why.
  CppSQLite3InPlace inPlaceChange() const;
  // The longest full path, in bytes, that SQLite's own layer opens (with
  // room for the journal's name): a longer one is only read.
  static int longestPathInPlace();
  // Attaches the open file, by its path, to another connection under the
  // schema name, to read and write with that connection: a transaction
  // there commits both files together. An import file is attached through
  // SQLite's own layer and confirmed to be the pinned file (else detached
  // again, CPPSQLITE_OTHER_FILE), and only where inPlaceChange() allows it
  // (else CPPSQLITE_ERROR): its journal lies beside it. What the other
  // connection writes to the file reaches it only at the commit, so that
  // this connection reads on meanwhile.
  void attachTo(CppSQLite3DB& other, const char* pszSchema);
  // One committed state of the open file copied (SQLite's backup, under the
  // file's own read lock) into a database in memory that the other
  // connection attaches under the schema name, to be changed there while
  // the file stays as it is. This connection keeps its read transaction,
  // and so the file's read lock, until it closes: what it reads meanwhile
  // is the state copied.
  void snapshotTo(CppSQLite3DB& other, const char* pszSchema);
  // Waits until no other connection holds a lock on the open file that
  // would keep this process from writing it, for at most nMaxMs (the busy
  // time-out when negative): the file's write lock is tried now and then
  // and given back at once, so the wait holds no lock meanwhile and new
  // readers of the file are not kept out. False when the time ran out.
  bool waitUntilWritable(int nMaxMs = -1);
  // The busy time-out of the connection, in milliseconds.
  int busyTimeoutMs();
  // From now on, while this connection holds the write lock of its main
  // file and waits for a lock on the file attached as pszSchema, it waits
  // at most nBriefMs, then gives up (SQLITE_BUSY) and says so in
  // gaveUpWaiting(): meanwhile every other connection of the main file
  // would wait as long. Other waits last the busy time-out, as before.
  void waitBrieflyFor(const char* pszSchema, int nBriefMs);
  // Whether a wait of waitBrieflyFor was cut short since it was set.
  bool gaveUpWaiting() const { return m_briefWait.bGaveUp; }
  // Copies the open file into a new file at the path (UTF-8), whole: one
  // committed state, read under the file's own shared lock.
  void copyTo(const char* pszFile);
  // Removes the super-journals beside the main file that no journal names
  // any more: a commit of several files whose process died before any
  // file's journal named its super-journal leaves it behind for good. Only
  // under this connection's write lock on the main file, so that no other
  // connection's commit of it is under way.
  void removeStaleSuperJournals();
  void enableForeignKeys();
  void close();
  // The full path of the open file ("" for a database in memory).
  const char* fileName() const;
  // True between a BEGIN and its COMMIT or ROLLBACK (false when closed).
  bool inTransaction() const;

  // Runs the whole text (several statements allowed) and gives the rows
  // changed by the last one.
  int runStatement(const char* pszSQL);
  CppSQLite3Query runQuery(const char* pszSQL);
  // Column 0 of the first row (0 for SQL NULL); no row is an error.
  int runScalar(const char* pszSQL);
  CppSQLite3Table loadTable(const char* pszSQL);
  bool hasTable(const char* pszTable);
  CppSQLite3Statement prepareStatement(const char* pszSQL);

  // Held by every call above (and open and close) for its length. A thread
  // that must keep other threads' statements off the connection for longer
  // (a read transaction spanning several calls) holds it as long.
  std::recursive_mutex& callLock() { return m_callLock; }

private:
  using CallGuard = std::lock_guard<std::recursive_mutex>;

  // What waitBrieflyFor set, for the busy handler it installs.
  struct BriefWait {
    std::string strSchema;
    int nTimeoutMs = 0;
    int nBriefMs = 0;
    std::chrono::steady_clock::time_point started;
    bool bBrief = false;  // the wait under way is the brief one
    bool bGaveUp = false;
  };
  static int waitForLock(void* pArg, int nCount);

  void openWith(const char* pszFile, int nFlags, const char* pszVfs = nullptr);
  void checkDB() const;
  sqlite3_stmt* prepareRaw(const char* pszSQL);

  sqlite3* m_pDB;
  int m_nBusyTimeoutMs;
  int m_nForeignKeys;
  std::recursive_mutex m_callLock;
  plat::PinnedFile m_pinned;  // the file of an openImportFile, given up after the connection closes
  plat::UniqueFd m_shortNameFolder;  // the folder a short name reaches, closed after the connection
  BriefWait m_briefWait;
};

// Builds SQL text with SQLite's printf (%q, %Q, %w, %lld ...). The text lives
// until the next format, clear or the buffer's end.
class CppSQLite3FormatBuffer {
public:
  CppSQLite3FormatBuffer();
  CppSQLite3FormatBuffer(const CppSQLite3FormatBuffer&) = delete;
  CppSQLite3FormatBuffer& operator=(const CppSQLite3FormatBuffer&) = delete;
  ~CppSQLite3FormatBuffer();

  const char* format(const char* pszFormat, ...);
  void clear();

private:
  char* m_pszText;
};

// Holds a binary value either as bytes or in the quote-free text form that
// the databases store; each getter converts when the state differs.
class CppSQLite3BlobBuffer {
public:
  CppSQLite3BlobBuffer();
  CppSQLite3BlobBuffer(const CppSQLite3BlobBuffer&) = delete;
  CppSQLite3BlobBuffer& operator=(const CppSQLite3BlobBuffer&) = delete;
  ~CppSQLite3BlobBuffer();

  // A buffer for nLen bytes that callers may fill directly.
  unsigned char* allocBuffer(int nLen);
  void setBinary(const unsigned char* pBytes, int nLen);
  void setEncoded(const char* pszText);
  const char* getEncoded();
  const unsigned char* getBinary();
  int binaryLength() const { return m_nBinaryLen; }
  void clear();

private:
  unsigned char* m_pBuf;
  int m_nBinaryLen;
  int m_nBufferLen;
  int m_nEncodedLen;
  bool m_bEncoded;
};

// Bytes the text form of nLen bytes may need, terminator included.
int EncodedCapacity(int nLen);
// Writes the text form of n bytes (NUL-terminated) and gives its length.
int EncodeBinary(const unsigned char* in, int n, unsigned char* out);
// Gives the byte count, or -1 for a malformed text; out may be in.
int DecodeBinary(const unsigned char* in, unsigned char* out);

#endif
