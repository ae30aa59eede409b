// lodestow: the console migration export tool of the management server.
#include "lodestow_policy/driver.h"

int main() { return RunExportTool(); }
