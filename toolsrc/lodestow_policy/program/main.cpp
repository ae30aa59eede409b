// lodestow: the console migration export tool of the management server.
#include "lodestow_policy/driver.h"

int main(int argc, char** argv) { return RunExportTool(argc, argv); }
