// The frame the policy imports share: "rizuvu.db" on a connection of its
// own, the export file checked (and an older one converted on working
// copies), the server's MySQL side data, the file attached as "ImportedDB"
// and one "BEGIN IMMEDIATE TRANSACTION;", and the merge of the file's
// catalogues. Whatever the frame opened is undone when it ends without
// Commit: rollback, detach, both connections closed, working copies
// removed.
//
// The caller's file is changed where it lies, committed with "rizuvu.db",
// only where its journal can lie beside it; else the import works on a
// snapshot of it and leaves it as it is (a warning says why). An import
// never waits for another program's lock on the file while it holds a lock
// of "rizuvu.db" that would keep the server waiting as long: it waits for
// the file first, and a program that takes the file in the short time
// before the commit makes the whole import start again (RunImport).
#ifndef MIRELUND_ACPOLSET_IMPORT_FRAME_H
#define MIRELUND_ACPOLSET_IMPORT_FRAME_H

#include <platform/win32.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "acpolset/working_copies.h"
#include "internal/internal.h"
#include "orvaltum/orvaltum.h"
#include "polsett/frame/frame.h"
#include "shared/dbscope.h"
#include "shared/exportentry.h"
#include "wrappers/CppSQLite3.h"

namespace acpolset {

// The schema name of the export file on the "rizuvu.db" connection.
constexpr char kImportedSchema[] = "ImportedDB";

// What an import does with a file of an older release.
enum class OlderFile {
  ReadAsIs,  // read as it stands
  Convert,   // converted on working copies first
  Refuse,    // refused with 1
};

// How one import opens its file and merges its catalogues.
struct ImportRules {
  DWORD dwExportType;           // ORVExportDB.ExportType the import reads
  int nAccessMode;              // _waccess mode of the existence test
  bool bTestVersionColumn;      // ORVVersion looked for before it is read
  const char* pszNewerRefused;  // logged for a newer file (16)
  const char* pszOlderLine;     // logged (level 4) for an older one; null: nothing
  OlderFile eOlder;
  bool bOlderDeviceTable;       // DevCtrlDevInfo read when DcGlobalDevices is missing
  DWORD dwCatalogueLevel;       // level of the catalogue steps' failure lines
};

// The opening of every import (shared/exportentry.h), under the frame's
// site: "Entry.", a null pdwError refused (logged only), the code preset
// to 1, then incomplete arguments refused with "NULL parameters received.".
inline constexpr exportentry::ExportOpening kImportOpening =
    exportentry::kOpening.Preset().Missing("NULL parameters received.");

// The wait of one import for its file, across its attempts: the busy
// time-out of the file's connection, from the first wait on.
class ImportWait {
 public:
  // What is left of the wait, in milliseconds; the first call starts it.
  int LeftMs(CppSQLite3DB& file);
  bool Over() const;

 private:
  std::optional<std::chrono::steady_clock::time_point> m_deadline;
};

class ImportFrame {
 public:
  ImportFrame(const mirelund_log::Site& site, DWORD* pdwError, ImportWait& wait);
  ImportFrame(const ImportFrame&) = delete;
  ImportFrame& operator=(const ImportFrame&) = delete;
  ~ImportFrame();

  // Every step up to the open transaction; false with the code set
  // (logged). Database errors throw.
  bool Open(const WCHAR* pcwszFile, const ImportRules& rules);
  // Devices, then custom applications (a failed merge fails the import
  // with the code its step left, or 1), then the DLP global lists, whose
  // failure fails the import with their code. A value of any of these
  // catalogues that its field cannot take fails the import with 1 before
  // any merge. A file without any device table has no device to merge,
  // one without AppCtrlCustomApps no application.
  bool MergeCatalogues(const ImportRules& rules);
  // Commits (the file's changes with "rizuvu.db"), detaches, closes both
  // connections and removes the working copies of an older file.
  void Commit();
  // Whether another program took the file after the import had waited for
  // it, so that "rizuvu.db" would have waited for it too: the import is
  // rolled back and may run again.
  bool FileTakenMidway();
  // The file as the log names it.
  const std::string& FilePath() const { return m_strFile; }

  polsett::SectionCall& Call() { return m_call; }
  CppSQLite3DB& File() { return m_file; }
  CppSQLite3DB& Rizuvu() { return *m_rizuvu.get(); }
  IMPORT_POL_MYSQL_DATA& Record() { return m_record; }
  DWORD* ErrorCode() { return m_call.ErrorCode(); }
  // 0 for a release-5.0 file whose policy names are plain narrow text.
  BYTE NamesInBlob() const { return m_bNamesInBlob; }

 private:
  bool CheckFile(const WCHAR* pcwszFile, const ImportRules& rules);
  bool ConvertOnCopies(const std::string& strVersion);
  void FillRecord(const std::string& strVersion, bool bPasswordsPlain);
  // The file attached as "ImportedDB": the caller's file itself once no
  // other program holds it (false, code 1, logged, when one does for the
  // whole wait), or a snapshot of it when it cannot be changed in place
  // (logged, a warning), or the converted copy of an older file.
  bool Attach();
  // False (code 4, logged) for a file changed in place that is in WAL mode.
  bool CheckJournalMode();
  // The catalogues the merges read, checked whole (code 1, logged).
  bool CheckCatalogues(const ImportRules& rules);
  bool MergeDevices(const ImportRules& rules);
  bool MergeCustomApplications(const ImportRules& rules);
  // Logs the catalogue step's failure and keeps its code (1 when it left
  // none); false.
  bool FailMerge(const ImportRules& rules, const char* pszFunction);
  void Close() noexcept;

  WorkingCopies m_copies;  // removed last, after both connections closed
  CppSQLite3DB m_file;
  polsett::SectionCall m_call;
  dbscope::CSqliteFile m_rizuvu;
  ImportWait& m_wait;
  std::string m_strFile;  // the native UTF-8 path read (the working copy once converted)
  bool m_bAttached = false;
  bool m_bInPlace = false;  // the caller's file is attached, to be changed where it lies
  std::unique_ptr<dbscope::CSqliteTransaction> m_pTransaction;
  IMPORT_POL_MYSQL_DATA m_record;
  BYTE m_bNamesInBlob = 1;
};

// The steps of one import on a frame; false with the code set (logged).
using ImportSteps = std::function<bool(ImportFrame& frame)>;

// Runs the steps on a new frame; when another program took the file
// midway (ImportFrame::FileTakenMidway), everything is rolled back and the
// steps run again on a new frame, as long as the wait for the file lasts.
bool RunImport(const mirelund_log::Site& site, DWORD* pdwError, const ImportSteps& steps);

}  // namespace acpolset

#endif
