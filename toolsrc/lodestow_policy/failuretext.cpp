#include "lodestow_policy/failuretext.h"

#include <string.h>

#include <platform/text.h>

#include <cstring>

#include "lodestow_policy/librarylog.h"
#include "lodestow_policy/toollog.h"
#include "msqlpool/msqlpool.h"

namespace {

// The library's connection settings without their password, which is wiped
// as soon as the record is read.
std::string ServerOfSettings() {
  // The record's constructor is the library's own and not exported; its
  // fields are plain bytes, which the library fills.
  alignas(MYSQL_SETTINGS) unsigned char record[sizeof(MYSQL_SETTINGS)] = {};
  MYSQL_SETTINGS& settings = *reinterpret_cast<MYSQL_SETTINGS*>(record);
  DWORD dwError = 0;
  const bool bRead = DBGetMySqlSettings(&settings, &dwError);
  explicit_bzero(settings.password, sizeof(settings.password));
  if (!bRead) return std::string();
  const std::string server(settings.server, strnlen(settings.server, sizeof(settings.server)));
  const std::string database(settings.database,
                             strnlen(settings.database, sizeof(settings.database)));
  const std::string port = settings.port == 0 ? "its default port" : "port " + std::to_string(settings.port);
  return "MySQL server " + (server.empty() ? std::string("localhost") : server) + ", " +
         port + ", database \"" + database + "\"";
}

}  // namespace

std::string LogFilesText() {
  const std::u16string wstrToolLog = GetToolLogPath();
  return "See the database library's log " + LibraryLogPath() + " and the tool's log " +
         (wstrToolLog.empty() ? std::string("(none: its path is too long)")
                              : plat::ToUtf8(wstrToolLog)) +
         ".\n";
}

std::string DatabaseFailureText() {
  const std::string server = ServerOfSettings();
  return (server.empty() ? std::string("The database library's connection settings could not be read.\n")
                         : "The database server tried: " + server + ".\n") +
         LogFilesText();
}
