// A prepared MySQL statement on a handle's connection, closed with the
// scope: the policy and group mirrors and the remote installations write
// their rows through it.
#ifndef MIRELUND_PREPARED_H
#define MIRELUND_PREPARED_H

#include <vector>

#include "wrappers/CppMySql.h"

// Execute reports the outcome of BindAndExecute; a statement that could not
// be prepared is logged at construction and fails at Execute.
class CMySqlPrepared {
 public:
  CMySqlPrepared(CppMySqlDB* pHandle, const char* pszSql);
  bool Execute(const std::vector<BIND_PARAM>& vecParams);

 private:
  CppMySqlStatement m_statement;
};

#endif
