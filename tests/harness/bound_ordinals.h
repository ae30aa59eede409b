// The ordinals that the server and the other libraries bind, with the export
// each must keep: a .def file that moves one still agrees with its library,
// so only this list catches it.
#ifndef ORV_HARNESS_BOUND_ORDINALS_H
#define ORV_HARNESS_BOUND_ORDINALS_H

// One export that another module binds by number: the library's short name, the ordinal it is
// bound at, and the exact export name that ordinal must keep.
struct BoundOrdinal {
  // The library name without extension or path, such as "pellicor", "tobrane" or "mirelund".
  const char* library;
  // The ordinal as the callers bind it. Entries need not be in ascending order within a library,
  // as the database library's feature groups show.
  unsigned ordinal;
  // The exported name, spelled and cased exactly as the library exports it.
  const char* name;
};

// Grouped by library and then by feature. The configuration library is listed in full, ordinals 1
// to 39 with none skipped. The version library lists six ordinals, and the database library lists
// thirty-eight in two groups, twenty-two for synchronisation and migration and sixteen for
// consolidation. No library and ordinal pair appears twice.
const BoundOrdinal kBoundOrdinals[] = {
    // The configuration library: every export (the database library binds
    // 1, 3, 8 and 34).
    {"pellicor", 1, "GetAdmnConRootDir"},
    {"pellicor", 2, "GetAdmnConBinDir"},
    {"pellicor", 3, "GetAdmnConConfigDir"},
    {"pellicor", 4, "GetAdmnConVirusLogDir"},
    {"pellicor", 5, "GetAdmnConInstallerLogDir"},
    {"pellicor", 6, "GetAdmnConEventLogDir"},
    {"pellicor", 7, "GetAdmnConClientBuildDir"},
    {"pellicor", 8, "GetAdmnConTempDir"},
    {"pellicor", 9, "GetAdmnConWebConsoleRootDir"},
    {"pellicor", 10, "GetAdmnConWebConsolePageDir"},
    {"pellicor", 11, "GetAdmnConPageDirUrl"},
    {"pellicor", 12, "SetAdmnConAdmnSrvLogOptions"},
    {"pellicor", 13, "SetAdmnConWebConLogOptions"},
    {"pellicor", 14, "GetAgentServerStartUpOptions"},
    {"pellicor", 15, "SetAdmnConCgiCurrentPort"},
    {"pellicor", 16, "GetAdmnConCgiCurrentPort"},
    {"pellicor", 17, "GetAdmnConWebIsHTTPSMode"},
    {"pellicor", 18, "SetAdmnConRedirectionInfo"},
    {"pellicor", 19, "GetAdmnConIsRedirectionEnabled"},
    {"pellicor", 20, "GetAdmnConRedirectionInfo"},
    {"pellicor", 21, "GetAdmnConUpToDateHours"},
    {"pellicor", 22, "GetAdmnConCGIConnectionMode"},
    {"pellicor", 23, "GetResetVirusCountLimit"},
    {"pellicor", 24, "GetRoamingInfo"},
    {"pellicor", 25, "GetAdmnConSpecialDatVersion"},
    {"pellicor", 26, "SetAdmnConSpecialDatVersion"},
    {"pellicor", 27, "GetAdmnConWebConsoleTempDir"},
    {"pellicor", 28, "GetAVTypeAndDisplaySettings"},
    {"pellicor", 29, "GetAdmnConServerAddress"},
    {"pellicor", 30, "GetServerCloudStartUpOptions"},
    {"pellicor", 31, "SetORVRemoteInstallLogOptions"},
    {"pellicor", 32, "GetAdmnConWebPort"},
    {"pellicor", 33, "GetWebVirtualDirectoryNameW"},
    {"pellicor", 34, "GetDBConnectionObjectLimit"},
    {"pellicor", 35, "SetDBConnectionObjectLimit"},
    {"pellicor", 36, "GetMaxAVThrottleLimit"},
    {"pellicor", 37, "GetAVThrottleNoRecordTimeInterval"},
    {"pellicor", 38, "GetAVThrottleHaveRecordTimeInterval"},
    {"pellicor", 39, "GetAVThrottleOffLineClientDeleteInterval"},
    // The version library: the ordinals the other libraries bind.
    {"tobrane", 2, "GetEventNameByVersionW"},
    {"tobrane", 8, "GetRegAppPathByVersionW"},
    {"tobrane", 13, "GetProductInfoA"},
    {"tobrane", 19, "GetVersionNumericA"},
    {"tobrane", 21, "GetVersionStringA"},
    {"tobrane", 44, "GetVersionByStringW"},
    // The database library: Active Directory synchronisation and migration.
    {"mirelund", 41, "DBAddGroupSync"},
    {"mirelund", 42, "DBGetSyncGroupsDetails"},
    {"mirelund", 43, "DBFreeSyncGroupsArray"},
    {"mirelund", 44, "DBGetGroupSync"},
    {"mirelund", 45, "DBDeleteGroupSync"},
    {"mirelund", 46, "DBGetSyncClientInfo"},
    {"mirelund", 47, "DBSetSyncClientInfo"},
    {"mirelund", 48, "DBRemoveSyncClientInfo"},
    {"mirelund", 49, "DBRemoveSyncClientInfoByGroupId"},
    {"mirelund", 57, "DBReadAdExclusionRecords"},
    {"mirelund", 58, "DBWriteAdExclusionRecords"},
    {"mirelund", 59, "DBFreeAdExclusionRecords"},
    {"mirelund", 157, "DBSyncGroupWithADSyncObjectList"},
    {"mirelund", 270, "DBAddSyncComputers"},
    {"mirelund", 271, "DBIsApplicableToInstallClient"},
    {"mirelund", 272, "DBDeleteExistingSyncClients"},
    {"mirelund", 273, "DBGetSyncedGroupFlag"},
    {"mirelund", 281, "DBGetParentSyncedGroupOfRmInstlClients"},
    {"mirelund", 282, "DBFreeParentSyncedGroupOfRmInstlClients"},
    {"mirelund", 283, "DBApplyMigrationForGroup"},
    {"mirelund", 284, "DBGetMigrationFlagForGroup"},
    {"mirelund", 285, "DBUpdateMigrationFlapForGroup"},
    // The database library: multi-server consolidation.
    {"mirelund", 224, "DBGetSlaveServerList"},
    {"mirelund", 225, "DBFreeSlaveServerList"},
    {"mirelund", 226, "DBGetSlaveServerInfo"},
    {"mirelund", 231, "DBEditSlaveServer"},
    {"mirelund", 232, "DBDeleteSlaveServer"},
    {"mirelund", 233, "DBGetSlaveChangedData"},
    {"mirelund", 234, "DBFreeSlaveChangedData"},
    {"mirelund", 235, "DBGetMastSlaveTabInfo"},
    {"mirelund", 236, "DBWriteSlaveMd5Info"},
    {"mirelund", 237, "DBCreateMasterEntryForSlaveTables"},
    {"mirelund", 238, "DBUpdateMasterStatusToSlaveTable"},
    {"mirelund", 247, "DBSetSlaveDataHash"},
    {"mirelund", 248, "DBGetSlaveDataHash"},
    {"mirelund", 249, "DBGetDashboardDetails"},
    {"mirelund", 250, "DBFreeDashboardDetails"},
    {"mirelund", 269, "DBGetMasterGUID"},
};

#endif
