// The program-wide environments of admin_mysql_fixture.h: the installation
// first, then the log.
#include "admin_mysql_fixture.h"

namespace {

::testing::Environment* const g_server =
    ::testing::AddGlobalTestEnvironment(new mirelund_test::ServerEnvironment());
::testing::Environment* const g_log =
    ::testing::AddGlobalTestEnvironment(new log_test::LogEnvironment());

}  // namespace
