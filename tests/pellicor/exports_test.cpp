// The shared library exports its functions under their names and ordinals;
// the database library binds 1, 3, 8 and 34 by ordinal.
#include <gtest/gtest.h>
#include <platform/win32.h>
#include <sandrel/sandrel.h>

namespace {

// Pairs an ordinal with the export name it must resolve to; every row is checked in both
// directions by the test below.
struct ExportCase {
  unsigned ordinal;
  const char* name;
};

// The ordinals run without a gap from 1 to 39, and the test checks that 40 resolves to nothing, so
// adding an export here also means moving that upper bound.
const ExportCase kExports[] = {
    {1, "GetAdmnConRootDir"},
    {2, "GetAdmnConBinDir"},
    {3, "GetAdmnConConfigDir"},
    {4, "GetAdmnConVirusLogDir"},
    {5, "GetAdmnConInstallerLogDir"},
    {6, "GetAdmnConEventLogDir"},
    {7, "GetAdmnConClientBuildDir"},
    {8, "GetAdmnConTempDir"},
    {9, "GetAdmnConWebConsoleRootDir"},
    {10, "GetAdmnConWebConsolePageDir"},
    {11, "GetAdmnConPageDirUrl"},
    {12, "SetAdmnConAdmnSrvLogOptions"},
    {13, "SetAdmnConWebConLogOptions"},
    {14, "GetAgentServerStartUpOptions"},
    {15, "SetAdmnConCgiCurrentPort"},
    {16, "GetAdmnConCgiCurrentPort"},
    {17, "GetAdmnConWebIsHTTPSMode"},
    {18, "SetAdmnConRedirectionInfo"},
    {19, "GetAdmnConIsRedirectionEnabled"},
    {20, "GetAdmnConRedirectionInfo"},
    {21, "GetAdmnConUpToDateHours"},
    {22, "GetAdmnConCGIConnectionMode"},
    {23, "GetResetVirusCountLimit"},
    {24, "GetRoamingInfo"},
    {25, "GetAdmnConSpecialDatVersion"},
    {26, "SetAdmnConSpecialDatVersion"},
    {27, "GetAdmnConWebConsoleTempDir"},
    {28, "GetAVTypeAndDisplaySettings"},
    {29, "GetAdmnConServerAddress"},
    {30, "GetServerCloudStartUpOptions"},
    {31, "SetORVRemoteInstallLogOptions"},
    {32, "GetAdmnConWebPort"},
    {33, "GetWebVirtualDirectoryNameW"},
    {34, "GetDBConnectionObjectLimit"},
    {35, "SetDBConnectionObjectLimit"},
    {36, "GetMaxAVThrottleLimit"},
    {37, "GetAVThrottleNoRecordTimeInterval"},
    {38, "GetAVThrottleHaveRecordTimeInterval"},
    {39, "GetAVThrottleOffLineClientDeleteInterval"},
};

TEST(PellicorExports, EveryOrdinalFindsItsNamedExport) {
  // The event log library stays loaded for the whole run, as it does in the
  // server, so unloading pellicor leaves it in place.
  volatile auto keepLogLibrary = &WriteToLogExA;
  (void)keepLogLibrary;
  // The module handle is released when the test ends, which unloads pellicor again; the log
  // library referenced above stays loaded.
  plat::UniqueModule module(LoadLibraryW(u"pellicor.dll"));
  ASSERT_TRUE(module) << "error " << GetLastError();
  for (const ExportCase& e : kExports) {
    SCOPED_TRACE(e.name);
    // Resolving by name first gives the address that the ordinal lookup must reproduce; a missing
    // name stops the loop for that row with its name in the trace.
    const FARPROC byName = GetProcAddress(module.get(), e.name);
    ASSERT_NE(byName, nullptr);
    // MAKEINTRESOURCEA puts the ordinal into the low word of the pointer, which GetProcAddress
    // reads as an ordinal lookup, so equal addresses show the number and the name reach the same
    // function.
    EXPECT_EQ(GetProcAddress(module.get(), MAKEINTRESOURCEA(e.ordinal)), byName);
  }
  // One past the last row must not exist, so the table covers every exported ordinal.
  EXPECT_EQ(GetProcAddress(module.get(), MAKEINTRESOURCEA(40)), nullptr);
}

}  // namespace
