// The event log and private installation of the store's test program.
#include "log_env.h"
#include "store_fixture.h"

namespace {

::testing::Environment* const g_log =
    ::testing::AddGlobalTestEnvironment(new log_test::LogEnvironment());
::testing::Environment* const g_server =
    ::testing::AddGlobalTestEnvironment(new admin_store_test::ServerEnvironment());

}  // namespace
