// Splitting of SQL script files into single statements, the way the mariadb
// command-line client reads them: statements end at the current delimiter
// (";" until a "DELIMITER" line changes it), delimiters inside quotes,
// backticks and comments do not count, and backslash escapes are on.
#pragma once

#include <string>
#include <vector>

namespace orvtest {

// The statements of a script in order, without their delimiters and without
// surrounding blanks. Comments stay in the text of the statement they precede
// or sit in; pieces holding nothing but comments and blanks are dropped.
std::vector<std::string> SplitSqlScript(const std::string& script);

}  // namespace orvtest
