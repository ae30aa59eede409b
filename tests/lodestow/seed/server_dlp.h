// The DLP catalogues of a server's size (bench/support/dlp_catalogue.h) in a
// seeded installation, for the export tool's benchmark: the catalogues and
// the administrator's lists laid down once, and about half of every list
// selected in a policy, DLP on.
#ifndef ORV_TESTS_LODESTOW_SEED_SERVER_DLP_H
#define ORV_TESTS_LODESTOW_SEED_SERVER_DLP_H

#include <platform/win32.h>

namespace lodestow_test {

// The catalogues through the preconfigured policy's DLP write and the
// administrator's lists, unless the application catalogue has rows already
// (a second seeding). The installation's settings tables were all made
// empty, and the write fills only catalogues whose tables are missing, so
// the empty catalogue tables that gate them are dropped first.
bool LayDownServerDlp();

// The selection of about half of every list in the policy's DLP section.
bool SelectServerDlp(WORD wPolicyId);

}  // namespace lodestow_test

#endif
