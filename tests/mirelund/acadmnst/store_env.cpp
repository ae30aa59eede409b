// The private installation of the store's test program.
#include "store_fixture.h"

namespace {

::testing::Environment* const g_server =
    ::testing::AddGlobalTestEnvironment(new admin_store_test::ServerEnvironment());

}  // namespace
