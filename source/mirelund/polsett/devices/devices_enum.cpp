// The enumerated devices: the writer of a computer's report and the summary
// of the last write.
#include <cstring>
#include <ctime>
#include <string>

#include "grppol/grppol.h"
#include "internal/internal.h"
#include "polsett/devices/devices.h"
#include "polsett/devices/devices_catalogue.h"
#include "polsett/devices/devices_frame.h"
#include "shared/dbscope.h"
#include "shared/fieldtext.h"
#include "shared/exportguard.h"
#include "shared/exportentry.h"
#include "polsett/polsett.h"

namespace {

using polsett::SectionCall;
using polsett::devices::Outcome;

constexpr polsett::devices::CatchLines kWriterCatch{
    {"SQL operation failed (Error -> %s)", false}, {"(Query -> %s)", true}, 1};

// The writer's transaction: the whole report, its new ids taken inside it
// (they see the rows it has already inserted). It takes the write lock as it
// begins, so that another connection's write is waited for (the busy
// time-out) instead of failing the report at its first write after a read.
// When no id is left it commits what it has written, which stays; one still
// open at the end of the scope is rolled back.
class ReportTransaction {
 public:
  explicit ReportTransaction(SectionCall& call) : m_call(call) {}
  ReportTransaction(const ReportTransaction&) = delete;
  ReportTransaction& operator=(const ReportTransaction&) = delete;
  ~ReportTransaction() {
    if (!m_bOpen) return;
    try {
      m_call.Db().runStatement("rollback;");
    } catch (const CppSQLite3Exception&) {
      // Nothing is left to undo when SQLite has ended the transaction itself.
    }
  }
  void Begin() {
    m_call.Run(dbscope::kImmediateTransaction.pszBegin, {});
    m_bOpen = true;
  }
  void Commit() {
    m_call.Run(dbscope::kImmediateTransaction.pszCommit, {});
    m_bOpen = false;
  }

 private:
  SectionCall& m_call;
  bool m_bOpen = false;
};

// One reported device: nothing when the catalogue has it; else its
// enumerated row follows this computer, or a new one is written.
bool WriteReportedDevice(SectionCall& call, ReportTransaction& transaction,
                         DC_DEVTYPE_DEVICE_INFO& device) {
  call.Log(DBLOG_ERROR, "Product name: %s", FieldText(device.ProductName).c_str());
  polsett::devices::MergeDeviceType(device);
  const mirelund_sql::SqlValues keys{device.DevTypeId, device.VendorId, device.ProductId,
                                     FieldText(device.SerialNo)};
  if (call.Load("select * from DcGlobalDevices where DevTypeId=%d AND VendorId=%u AND "
                "ProductId=%u AND SerialNo=%Q;",
                keys)
          .numRows() > 0)
    return true;
  CppSQLite3Table known = call.Load(
      "select EnumDevId from DcEnumDevices where DevTypeId=%d AND VendorId=%u AND ProductId=%u "
      "AND SerialNo=%Q;",
      keys);
  if (known.numRows() > 0) {
    const int nId = known.getIntField("EnumDevId");
    call.Run("update DcEnumDevices set ComputerName=%Q,ComputerGuid=%Q where EnumDevId=%d;",
             {FieldText(device.ComputerName), FieldText(device.ComputerGuid), nId});
    return true;
  }
  WORD wId = 0;
  if (!GetNewDeviceId(&call.Db(), &wId, "DcEnumDevices", "EnumDevId", call.ErrorCode())) {
    call.Log(DBLOG_ERROR, "GetNewDeviceId() failed (Error -> %d)",
             static_cast<int>(*call.ErrorCode()));
    transaction.Commit();
    return false;
  }
  call.Run(
      "insert into DcEnumDevices "
      "(EnumDevId,DeviceName,DevGuid,DevTypeId,Description,VendorId,VendorName,ProductId,"
      "ProductName,SerialNo,Size,ComputerName,ComputerGuid,DetectTime ) values (%d, %Q, %Q, %d, "
      "%Q, %u, %Q, %u, %Q, %Q, %lu, %Q, %Q, %lld);",
      {wId, FieldText(device.ProductName), FieldText(device.DevGuid), device.DevTypeId,
       FieldText(device.Description), device.VendorId, FieldText(device.VendorName),
       device.ProductId, FieldText(device.ProductName), FieldText(device.SerialNo), device.Size,
       FieldText(device.ComputerName), FieldText(device.ComputerGuid), device.DetectTime});
  return true;
}

// DcGlobalMisc's one row: the time of this write and the count.
bool RewriteSummary(SectionCall& call) {
  if (call.Db().hasTable("DcGlobalMisc")) {
    call.Run("delete from DcGlobalMisc;", {});
  } else if (!polsett::devices::HaveGlobalTable(
                 call, "DcGlobalMisc", GLOBAL_TABLE_ID_DC_GLOBAL_MISC,
                 "CreateGlobalTable(GLOBAL_TABLE_ID_DC_GLOBAL_MISC) failed")) {
    return false;
  }
  const DWORD dwCount = polsett::devices::CountEnumerated(call);
  const int64_t llNow = static_cast<int64_t>(std::time(nullptr));
  call.Run("insert into DcGlobalMisc (MergingTime,EnumDevCount ) values (%lld, %lu);",
           {llNow, dwCount});
  return true;
}

Outcome WriteReport(SectionCall& call, std::vector<DC_DEVTYPE_DEVICE_INFO>& vtDevices) {
  ReportTransaction transaction(call);
  transaction.Begin();
  if (!polsett::devices::HaveGlobalTable(
          call, "DcEnumDevices", GLOBAL_TABLE_ID_DC_ENUM_DEVICES,
          "CreateGlobalTable(GLOBAL_TABLE_ID_DC_ENUM_DEVICES) failed"))
    return Outcome::Failed;
  if (vtDevices.empty()) {
    call.Log(DBLOG_ERROR, "vtDeviceInfo is empty so returning TRUE.");
    return Outcome::Kept;  // rolled back; the caller's code is not touched
  }
  call.Log(DBLOG_ERROR, "Computer Name: %s", FieldText(vtDevices.front().ComputerName).c_str());
  for (DC_DEVTYPE_DEVICE_INFO& device : vtDevices)
    if (!WriteReportedDevice(call, transaction, device)) return Outcome::Failed;
  if (!RewriteSummary(call)) return Outcome::Failed;
  transaction.Commit();
  return Outcome::Succeeded;
}

}  // namespace

bool WINAPI DBWriteEnumeratedDevicesByComputer(std::vector<DC_DEVTYPE_DEVICE_INFO>* vtDeviceInfo,
                                               DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return RunExport({__func__}, pdwError, [&] {
    return polsett::devices::RunOwnFileExport(
        site, "Entry", kWriterCatch, vtDeviceInfo, pdwError,
        [&](SectionCall& call, dbscope::CSqliteFile& file) {
          if (!polsett::devices::OpenOwnFile(call, file, "OpenDatabase failed"))
            return Outcome::Failed;
          return WriteReport(call, *vtDeviceInfo);
        });
  });
}

bool WINAPI GetEnumeratedDevicesInfo(DWORD* pdwEnumDevCount, int64_t* ptmMergingTime,
                                     DWORD* pdwError) {
  const mirelund_log::Site site = DBLOG_HERE;
  return GuardedExport(__func__, pdwError, [&] {
    return polsett::devices::Run(
               site, "Entry.", &g_RizUvuDB, pdwError, polsett::devices::kReadCatch,
               [&](SectionCall& call) {
                 if (!exportentry::Open(
                         site, pdwError, {pdwEnumDevCount, ptmMergingTime},
                         exportentry::kOpening.Entry(exportentry::kNoEntry).Missing("NULL Params")))
                   return false;
                 if (!OpenDatabase(pdwError)) {
                   call.Log(DBLOG_ERROR, "OpenDatabase failed.");
                   return false;
                 }
                 CppSQLite3Table misc = call.Load("select * from DcGlobalMisc;", {});
                 if (misc.numRows() == 0) {
                   call.Log(DBLOG_ERROR, "TABLE_NAME_DC_GLOBAL_MISC is empty, so returning FALSE.");
                   call.SetError(ERR_MIRELUND_NO_RECORD);
                   return false;
                 }
                 *ptmMergingTime = misc.getInt64Field("MergingTime");
                 *pdwEnumDevCount = static_cast<DWORD>(misc.getIntField("EnumDevCount"));
                 return true;
               }) != FALSE;
  });
}
