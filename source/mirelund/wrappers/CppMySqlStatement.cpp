// Connector/C prepared statements on the client handle behind a MySQL++
// connection: one preparation, then a bind and execute per row.
#include <cstring>

#include "wrappers/CppMySql.h"

#include <dbdriver.h>

namespace {

// MySQL++ keeps the client handle of its driver private, and the prepared-
// statement calls need it. An explicit instantiation may name a private
// member, which hands out a pointer to that member without touching the
// library's headers.
struct DriverMysqlTag {
  typedef MYSQL mysqlpp::DBDriver::*type;
  friend type MemberOf(DriverMysqlTag);
};

template <typename Tag, typename Tag::type Member>
struct MemberExposer {
  friend typename Tag::type MemberOf(Tag) { return Member; }
};

template struct MemberExposer<DriverMysqlTag, &mysqlpp::DBDriver::mysql_>;

enum : int {
  kTypeTiny = 1,
  kTypeShort = 2,
  kTypeLong = 3,
  kTypeLongLong = 8,
  kTypeBlob = 252,
  kTypeString = 254,
};

bool IsKnownType(int type) {
  switch (type) {
    case kTypeTiny:
    case kTypeShort:
    case kTypeLong:
    case kTypeLongLong:
    case kTypeBlob:
    case kTypeString:
      return true;
    default:
      return false;
  }
}

}  // namespace

MYSQL* GetMysqlPtr(mysqlpp::Connection* pConnection) {
  if (pConnection == nullptr || pConnection->driver() == nullptr) return nullptr;
  return &(pConnection->driver()->*MemberOf(DriverMysqlTag()));
}

CppMySqlStatement::CppMySqlStatement(CppMySqlDB& db)
    : mysql(GetMysqlPtr(db.connection())), handle(&db) {}

CppMySqlStatement::~CppMySqlStatement() { close(); }

void CppMySqlStatement::close() {
  if (prepared && statement != nullptr) mysql_stmt_close(statement);
  statement = nullptr;
  prepared = false;
}

namespace {

// A holder whose handle may still send: one that a client-side error left
// broken runs nothing more.
bool Usable(const CppMySqlStatement* pHolder) {
  return pHolder->handle == nullptr || !pHolder->handle->broken();
}

// A failed call of the client library: one that failed in the library
// itself may leave the connection out of step with the server
// (CppMySqlDB::broken).
bool Failed(CppMySqlStatement* pHolder, unsigned int uErrno) {
  if (IsClientFailure(uErrno) && pHolder->handle != nullptr) pHolder->handle->markBroken();
  return false;
}

}  // namespace

bool PrepateStatement(CppMySqlStatement* pHolder, const char* pszSql) {
  if (pHolder == nullptr || pszSql == nullptr) return false;
  pHolder->close();
  if (pHolder->mysql == nullptr || !Usable(pHolder)) return false;
  MYSQL_STMT* pStatement = mysql_stmt_init(pHolder->mysql);
  if (pStatement == nullptr) return Failed(pHolder, mysql_errno(pHolder->mysql));
  if (mysql_stmt_prepare(pStatement, pszSql, std::strlen(pszSql)) != 0) {
    const unsigned int uErrno = mysql_stmt_errno(pStatement);
    mysql_stmt_close(pStatement);
    return Failed(pHolder, uErrno);
  }
  pHolder->statement = pStatement;
  pHolder->prepared = true;
  return true;
}

// The parameter list must match the statement's '?' marks one for one:
// the client library reads exactly that many binds.
bool BindAndExecute(CppMySqlStatement* pHolder, std::vector<BIND_PARAM> vecParams) {
  if (pHolder == nullptr || !pHolder->prepared || pHolder->statement == nullptr) return false;
  if (!Usable(pHolder)) return false;
  if (vecParams.size() != mysql_stmt_param_count(pHolder->statement)) return false;

  std::vector<MYSQL_BIND> binds(vecParams.size());
  std::vector<unsigned long> lengths(vecParams.size(), 0);
  std::vector<my_bool> nulls(vecParams.size(), 0);
  for (size_t i = 0; i < vecParams.size(); ++i) {
    const BIND_PARAM& param = vecParams[i];
    if (!IsKnownType(param.type)) return false;
    MYSQL_BIND& bind = binds[i];
    std::memset(&bind, 0, sizeof(bind));
    bind.buffer_type = static_cast<enum_field_types>(param.type);
    bind.buffer = const_cast<void*>(param.buffer);
    if (param.buffer == nullptr) {
      nulls[i] = 1;
      bind.is_null = &nulls[i];
    } else if (param.type == kTypeString) {
      lengths[i] = std::strlen(static_cast<const char*>(param.buffer));
      bind.length = &lengths[i];
    } else if (param.type == kTypeBlob) {
      lengths[i] = param.length;
      bind.length = &lengths[i];
    }
  }
  if (mysql_stmt_bind_param(pHolder->statement, binds.empty() ? nullptr : binds.data()) != 0 ||
      mysql_stmt_execute(pHolder->statement) != 0)
    return Failed(pHolder, mysql_stmt_errno(pHolder->statement));
  return true;
}
