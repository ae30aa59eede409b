// The statements of the two device families. The search text is placed
// with "%q" between the '%...%' of each LIKE pattern: its quotes are
// doubled, so it stays inside the literal, and its % and _ keep their
// meaning as wildcards.
#include "polsett/devices/devices_lists.h"
#include "polsett/devices/devices_rows.h"

namespace polsett::devices {

namespace {

// A parenthesised condition without a leading "where", shared as the first computer statement of
// both families. Its three %q are all given the same search text, and it matches on computer name,
// device name or the name of the device's type, looked up through the subquery. Unlike the
// catalogue's own search statements, it does not look at ModelName.
constexpr char kComputerSearch[] =
    "(ComputerName LIKE '%%%q%%' OR DeviceName LIKE '%%%q%%' OR DevTypeId IN ( select DevTypeId "
    "from DcGlobalDevTypes where DevTypeName LIKE '%%%q%%'))";

}  // namespace

// The catalogue family reads DcGlobalDevices. The leading 4 of its statement group equals the
// number of %q in each of its search statements, since every search also tests ModelName. The
// joined statements left join DcGlobalDevTypes, so a device whose DevTypeId has no type row is
// still listed, with a null DevTypeName. "COLLATE NOCASE" orders names without regard to case.
// "limit %u, %u" is SQLite's offset then count: limit 40, 20 returns rows 41 to 60. The exception
// statements drop every device listed in DcDevExceptions for the policy given by the second %d.
const DeviceFamily kCatalogue = {
    kCatalogueTable,
    true,
    false,
    false,
    kCatalogueColumns,
    kListedColumns,
    {
        4,
        "select * from DcGlobalDevices;",
        "select * from DcGlobalDevices where ComputerName LIKE '%%%q%%' OR DeviceName LIKE "
        "'%%%q%%' OR ModelName LIKE '%%%q%%' OR DevTypeId IN (select DevTypeId from "
        "DcGlobalDevTypes where DevTypeName LIKE '%%%q%%');",
        "select * from DcGlobalDevices where AuthenticationStatus=%d;",
        "select * from DcGlobalDevices where (AuthenticationStatus=%d) AND (ComputerName LIKE "
        "'%%%q%%' OR DeviceName LIKE '%%%q%%' OR ModelName LIKE '%%%q%%' OR DevTypeId IN (select "
        "DevTypeId from DcGlobalDevTypes where DevTypeName LIKE '%%%q%%'));",
        "select * from ( select * from DcGlobalDevices) as gDev left join ( select "
        "DevTypeId,DevTypeName from DcGlobalDevTypes) as gType ON gDev.DevTypeId=gType.DevTypeId "
        "order by DeviceName COLLATE NOCASE;",
        "(ComputerName LIKE '%%%q%%' OR DeviceName LIKE '%%%q%%' OR ModelName LIKE '%%%q%%' OR "
        "DevTypeName LIKE '%%%q%%')",
        "select * from ( select * from DcGlobalDevices) as gDev left join ( select "
        "DevTypeId,DevTypeName from DcGlobalDevTypes) as gType ON gDev.DevTypeId=gType.DevTypeId "
        "%s %s %s limit %u, %u;",
        "select * from ( select * from DcGlobalDevices) as gDev left join ( select "
        "DevTypeId,DevTypeName from DcGlobalDevTypes) as gType ON gDev.DevTypeId=gType.DevTypeId "
        "%s %s %s;",
        "select * from ( select * from DcGlobalDevices where AuthenticationStatus=%d) as gDev left "
        "join ( select DevTypeId,DevTypeName from DcGlobalDevTypes) as gType ON "
        "gDev.DevTypeId=gType.DevTypeId where DeviceId not in %s %s %s %s limit %u, %u;",
        "select * from ( select * from DcGlobalDevices where AuthenticationStatus=%d) as gDev left "
        "join ( select DevTypeId,DevTypeName from DcGlobalDevTypes) as gType ON "
        "gDev.DevTypeId=gType.DevTypeId where DeviceId not in ( %s ) %s %s %s;",
        "select * from ( select * from DcGlobalDevices where AuthenticationStatus=%d) as gDev left "
        "join ( select DevTypeId,DevTypeName from DcGlobalDevTypes) as gType ON "
        "gDev.DevTypeId=gType.DevTypeId where DeviceId not in (select DeviceId from "
        "DcDevExceptions where PolicyId=%d) %s %s %s limit %u, %u;",
        "select * from ( select * from DcGlobalDevices where AuthenticationStatus=%d) as gDev left "
        "join ( select DevTypeId,DevTypeName from DcGlobalDevTypes) as gType ON "
        "gDev.DevTypeId=gType.DevTypeId where DeviceId not in (select DeviceId from "
        "DcDevExceptions where PolicyId=%d) %s %s %s;",
    },
    "select * from DcGlobalDevices where DevTypeId=%d;",
    {
        kComputerSearch,
        "select * from DcGlobalDevices %s %s %s group by ComputerGuid;",
        "select * from DcGlobalDevices group by ComputerGuid order by ComputerName COLLATE NOCASE "
        "asc;",
        "select * from DcGlobalDevices %s %s %s group by ComputerGuid %s limit %u, %u;",
        "select * from DcGlobalDevices %s %s %s group by ComputerGuid %s;",
        "select * from DcGlobalDevices where %s = %Q %s;",
        "select * from DcGlobalDevices %s %s = %Q AND %s %s;",
        "select * from DcGlobalDevices %s %s %s = %Q AND %s %s;",
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        "select * from DcGlobalDevices where ComputerGuid=%Q %s %s %s;",
        "select * from DcGlobalDevices where ComputerGuid=%Q AND AuthenticationStatus=%d AND "
        "DeviceId not in (select DeviceId from DcDevExceptions where PolicyId=%d) %s %s %s;",
        "select * from DcGlobalDevices where ComputerGuid=%Q %s;",
    },
};

// The enumerated family reads DcEnumDevices and gives the same columns for both column sets. Its
// searches have three %q because there is no ModelName test. Each null entry is a statement this
// family has no form of: no status filter, no exception statements, and no where-column lookups
// with a trailing clause. Its grouped computer statements take two %s before "group by", where the
// catalogue's take three. "group by ComputerGuid" returns one row for each computer.
const DeviceFamily kEnumerated = {
    kEnumeratedTable,
    false,
    true,
    true,
    kEnumeratedColumns,
    kEnumeratedColumns,
    {
        3,
        "select * from DcEnumDevices;",
        "select * from DcEnumDevices where ComputerName LIKE '%%%q%%' OR DeviceName LIKE "
        "'%%%q%%' OR DevTypeId IN (select DevTypeId from DcGlobalDevTypes where DevTypeName LIKE "
        "'%%%q%%');",
        nullptr,
        nullptr,
        "select * from ( select * from DcEnumDevices) as gDev left join ( select "
        "DevTypeId,DevTypeName from DcGlobalDevTypes) as gType ON gDev.DevTypeId=gType.DevTypeId "
        "order by DeviceName COLLATE NOCASE;",
        "(ComputerName LIKE '%%%q%%' OR DeviceName LIKE '%%%q%%' OR DevTypeName LIKE '%%%q%%')",
        "select * from ( select * from DcEnumDevices) as gDev left join ( select "
        "DevTypeId,DevTypeName from DcGlobalDevTypes) as gType ON gDev.DevTypeId=gType.DevTypeId "
        "%s %s %s limit %u, %u;",
        "select * from ( select * from DcEnumDevices) as gDev left join ( select "
        "DevTypeId,DevTypeName from DcGlobalDevTypes) as gType ON gDev.DevTypeId=gType.DevTypeId "
        "%s %s %s;",
        nullptr,
        nullptr,
        nullptr,
        nullptr,
    },
    "select * from DcEnumDevices where DevTypeId=%d;",
    {
        kComputerSearch,
        "select * from DcEnumDevices %s %s group by ComputerGuid;",
        "select * from DcEnumDevices group by ComputerGuid order by ComputerName COLLATE NOCASE "
        "asc;",
        "select * from DcEnumDevices %s %s group by ComputerGuid %s limit %u, %u;",
        "select * from DcEnumDevices %s %s group by ComputerGuid %s;",
        nullptr,
        nullptr,
        nullptr,
        "select * from DcEnumDevices where %s = %Q;",
        "select * from DcEnumDevices where %s = %Q AND %s;",
        "select * from DcEnumDevices where %s = %Q group by ComputerGuid;",
        "select * from DcEnumDevices where %s = %Q AND %s group by ComputerGuid;",
        "select * from DcEnumDevices where ComputerGuid=%Q %s %s %s;",
        nullptr,
        "select * from DcEnumDevices where ComputerGuid=%Q %s;",
    },
};

}  // namespace polsett::devices
