// The rewriter of the import merge: the attached export file's devices and
// device exceptions take the ids the catalogue of "rizuvu.db" gave them, so
// that the import can copy the policies' exceptions over unchanged.
#include <string>
#include <vector>

#include "internal/internal.h"
#include "polsett/devices/devices.h"
#include "polsett/devices/devices_catalogue.h"
#include "polsett/devices/devices_frame.h"
#include "shared/fieldtext.h"
#include "polsett/polsett.h"

namespace {

using mirelund_sql::SqlValues;
using polsett::SectionCall;
using polsett::devices::Outcome;

// On a failed rewrite, the exception's message is logged first, then the statement, and the call
// gives code 1.
constexpr polsett::devices::CatchLines kRewriteCatch{
    {"CppSQLite3Exception: %s", false}, {"Query: %s", true}, 1};

// A device's id in the export file and the id the catalogue gave it.
struct IdPair {
  WORD wOld;
  WORD wNew;
};

struct FileException {
  WORD wPolicyId;
  WORD wDeviceId;
  DWORD dwPermissions;
};

// The columns later releases added to the file's device table.
struct FileColumns {
  bool bAddedAs;
  bool bEncryption;
};

// The file's id of a merged device; a device the file lacks fails the call
// ("Invalid scalar query").
WORD FileDeviceId(SectionCall& call, const std::string& strSchema, const FileColumns& columns,
                  const DC_GLOBAL_DEVICE_INFO& device) {
  // The lookup follows how the device was added: by model name, by serial number, or otherwise by
  // type, GUID, vendor, product and serial together. Files without AddedAs always take the last
  // form.
  if (columns.bAddedAs && device.AddedAs == polsett::devices::kAddedAsModel)
    return static_cast<WORD>(
        call.Scalar("select DeviceId from %s.DcGlobalDevices where ModelName=%Q AND AddedAs=%d;",
                    {strSchema, FieldText(device.ModelName), device.AddedAs}));
  if (columns.bAddedAs && device.AddedAs == polsett::devices::kAddedAsSerial)
    return static_cast<WORD>(
        call.Scalar("select DeviceId from %s.DcGlobalDevices where SerialNo=%Q AND AddedAs=%d;",
                    {strSchema, FieldText(device.SerialNo), device.AddedAs}));
  return static_cast<WORD>(call.Scalar(
      "select DeviceId from %s.DcGlobalDevices where DevTypeId=%d AND DevGuid=%Q AND VendorId=%u "
      "AND ProductId=%u AND SerialNo=%Q;",
      {strSchema, device.DevTypeId, FieldText(device.DevGuid), device.VendorId, device.ProductId,
       FieldText(device.SerialNo)}));
}

bool Contains(const std::vector<WORD>& vtIds, WORD wId) {
  for (WORD w : vtIds)
    if (w == wId) return true;
  return false;
}

// The file's exceptions, but those of unauthorised devices.
std::vector<FileException> KeptExceptions(SectionCall& call, const std::string& strSchema,
                                          const std::vector<WORD>& vtUnauthorised) {
  CppSQLite3Table tbl = call.Load("select * from %s.DcDevExceptions;", {strSchema});
  std::vector<FileException> vtKept;
  for (int nRow = 0; nRow < tbl.numRows(); ++nRow) {
    tbl.setRow(nRow);
    const WORD wDeviceId = static_cast<WORD>(tbl.getIntField("DeviceId"));
    if (Contains(vtUnauthorised, wDeviceId)) {
      call.Log(DBLOG_ERROR, "Device (%d) is unauthorized, so removed from exception list.",
               wDeviceId);
      continue;
    }
    vtKept.push_back({static_cast<WORD>(tbl.getIntField("PolicyId")), wDeviceId,
                      static_cast<DWORD>(tbl.getInt64Field("Permissions"))});
  }
  return vtKept;
}

void RewriteDevices(SectionCall& call, const std::string& strSchema, const FileColumns& columns,
                    const std::vector<DC_GLOBAL_DEVICE_INFO>& vtDevices) {
  // There are three insert forms for the three column layouts. A file with EncryptionType but no
  // AddedAs uses the oldest form. The code relies on CatalogueRowValues giving its values in
  // kAllColumns' order, because only the first 15, 17 or 18 are taken.
  static const char kAllColumns[] =
      "insert into %s.DcGlobalDevices "
      "(DeviceId,DeviceName,DevGuid,DevTypeId,Description,VendorId,VendorName,ProductId,"
      "ProductName,SerialNo,Size,ComputerName,ComputerGuid,DetectTime,AuthenticationStatus,"
      "ModelName,AddedAs,EncryptionType ) values (%d, %Q, %Q, %d, %Q, %u, %Q, %u, %Q, %Q, %lu, "
      "%Q, %Q, %lld, %d, %Q, %d, %d);";
  static const char kWithAddedAs[] =
      "insert into %s.DcGlobalDevices "
      "(DeviceId,DeviceName,DevGuid,DevTypeId,Description,VendorId,VendorName,ProductId,"
      "ProductName,SerialNo,Size,ComputerName,ComputerGuid,DetectTime,AuthenticationStatus,"
      "ModelName,AddedAs ) values (%d, %Q, %Q, %d, %Q, %u, %Q, %u, %Q, %Q, %lu, %Q, %Q, %lld, "
      "%d, %Q, %d);";
  static const char kOldest[] =
      "insert into %s.DcGlobalDevices "
      "(DeviceId,DeviceName,DevGuid,DevTypeId,Description,VendorId,VendorName,ProductId,"
      "ProductName,SerialNo,Size,ComputerName,ComputerGuid,DetectTime,AuthenticationStatus ) "
      "values (%d, %Q, %Q, %d, %Q, %u, %Q, %u, %Q, %Q, %lu, %Q, %Q, %lld, %d);";
  const bool bAll = columns.bAddedAs && columns.bEncryption;
  const char* pszInsert = bAll ? kAllColumns : (columns.bAddedAs ? kWithAddedAs : kOldest);
  const size_t nValues = bAll ? 18 : (columns.bAddedAs ? 17 : 15);
  // Every device row of the file is deleted first, so the file ends up holding exactly vtDevices
  // under their catalogue ids.
  call.Run("delete from %s.DcGlobalDevices;", {strSchema});
  for (const DC_GLOBAL_DEVICE_INFO& device : vtDevices) {
    const SqlValues row = polsett::devices::CatalogueRowValues(device.DeviceId, device);
    SqlValues values{strSchema};
    // The schema comes first because the statement's first %s is the schema name.
    values.insert(values.end(), row.begin(), row.begin() + static_cast<std::ptrdiff_t>(nValues));
    call.Run(pszInsert, values);
  }
}

void RestoreExceptions(SectionCall& call, const std::string& strSchema,
                       const std::vector<IdPair>& vtPairs,
                       const std::vector<FileException>& vtExceptions) {
  // This is reached with empty pairs whenever the file had no DcDevExceptions, since pairs are
  // gathered only then.
  if (vtExceptions.empty() || vtPairs.empty()) {
    call.Log(DBLOG_ERROR, "No device added in exception.");
    return;
  }
  call.Log(DBLOG_ERROR, "except > 0");
  for (const FileException& exception : vtExceptions) {
    const IdPair* pPair = nullptr;
    // The first pair whose old id matches gives the new id. An exception with no match is logged
    // and dropped.
    for (const IdPair& pair : vtPairs)
      if (pair.wOld == exception.wDeviceId) {
        pPair = &pair;
        break;
      }
    if (pPair == nullptr) {
      call.Log(DBLOG_ERROR, "Device Id (old::%d) not matcehed in new id vector.",
               exception.wDeviceId);
      continue;
    }
    call.Log(DBLOG_ERROR, "Device Id (old::%d), (new::%d).", pPair->wOld, pPair->wNew);
    call.Run(
        "insert into %s.DcDevExceptions (PolicyId,DeviceId,Permissions ) values (%d, %d, %lu);",
        {strSchema, exception.wPolicyId, pPair->wNew, exception.dwPermissions});
  }
}

}  // namespace

BOOL ChangeDeviceInfoEx(DWORD* pdwError, CppSQLite3DB& rizuvuDB, const std::string& strSchema,
                        std::vector<DC_GLOBAL_DEVICE_INFO>& vtDeviceInfo) {
  return polsett::devices::Run(
      DBLOG_HERE, "Entry.", &rizuvuDB, pdwError, kRewriteCatch, [&](SectionCall& call) {
        // An empty vector sets ERR_MIRELUND_NO_RECORD but still returns TRUE through Kept, with no
        // exit line.
        if (vtDeviceInfo.empty()) {
          call.Log(DBLOG_INFO, "vtDeviceInfo is empty.");
          call.SetError(ERR_MIRELUND_NO_RECORD);
          return Outcome::Kept;
        }
        const std::string strDevices = strSchema + ".DcGlobalDevices";
        // Both columns are probed in the attached schema, not in "rizuvu.db".
        const FileColumns columns{IsColumnExists(&rizuvuDB, strDevices.c_str(), "AddedAs"),
                                  IsColumnExists(&rizuvuDB, strDevices.c_str(), "EncryptionType")};
        DWORD dwCountError = 0;
        const int nExceptions =
            IsTableExists(&rizuvuDB, &dwCountError, (strSchema + ".DcDevExceptions").c_str());
        std::vector<IdPair> vtPairs;
        std::vector<FileException> vtExceptions;
        if (nExceptions > 0) {
          std::vector<WORD> vtUnauthorised;
          for (const DC_GLOBAL_DEVICE_INFO& device : vtDeviceInfo) {
            // Old ids are looked up, and exceptions read, before RewriteDevices deletes the file's
            // devices. Those lookups read the very rows it removes.
            const WORD wOld = FileDeviceId(call, strSchema, columns, device);
            vtPairs.push_back({wOld, device.DeviceId});
            if (device.AuthenticationStatus == polsett::devices::kUnauthorisedStatus)
              vtUnauthorised.push_back(wOld);
          }
          vtExceptions = KeptExceptions(call, strSchema, vtUnauthorised);
          // The exceptions are deleted here and inserted again under the new ids once the devices
          // have been rewritten.
          call.Run("delete from %s.DcDevExceptions;", {strSchema});
        }
        RewriteDevices(call, strSchema, columns, vtDeviceInfo);
        RestoreExceptions(call, strSchema, vtPairs, vtExceptions);
        return Outcome::Succeeded;
      });
}
