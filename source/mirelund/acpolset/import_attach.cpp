// The export file attached to the import's "rizuvu.db" connection: changed
// where it lies when its journal can lie beside it, else a snapshot of it.
#include <string>

#include "acpolset/import_frame.h"

namespace acpolset {

namespace {

// How long a commit that holds the lock of "rizuvu.db" waits for a program
// that took the file after the import waited for it: every other user of
// "rizuvu.db" waits as long.
constexpr int kBriefWaitMs = 500;

// Why the file is left as it is, for the log.
std::string WhyNotInPlace(CppSQLite3InPlace eInPlace) {
  switch (eInPlace) {
    case CppSQLite3InPlace::PathTooLong:
      return "its path is longer than the database engine takes in place (" +
             std::to_string(CppSQLite3DB::longestPathInPlace()) + " bytes)";
    case CppSQLite3InPlace::FileReadOnly:
      return "it cannot be written";
    case CppSQLite3InPlace::FolderClosed:
      return "no journal can be made in its folder";
    case CppSQLite3InPlace::JournalNameTooLong:
      return "its journal's name would be too long for its folder";
    case CppSQLite3InPlace::Possible:
      break;
  }
  return "";
}

}  // namespace

bool ImportFrame::Attach() {
  const bool bConverted = !m_copies.Work().empty();
  const CppSQLite3InPlace eInPlace =
      bConverted ? CppSQLite3InPlace::Possible : m_file.inPlaceChange();
  if (eInPlace != CppSQLite3InPlace::Possible) {
    // Without its journal beside it, a crash in the commit could leave the
    // file damaged, or changed while "rizuvu.db" rolled back: a whole file
    // comes first.
    m_call.Log(DBLOG_WARN, "Import file is imported from a snapshot and left as it is, %s: %s",
               WhyNotInPlace(eInPlace).c_str(), m_strFile.c_str());
    m_file.snapshotTo(Rizuvu(), kImportedSchema);
    m_bAttached = true;
    return true;
  }
  // The caller's file waited for before any lock of "rizuvu.db" is taken.
  if (!bConverted && !m_file.waitUntilWritable(m_wait.LeftMs(m_file))) {
    m_call.Log(DBLOG_ERROR, "Import file is in use by another program: %s", m_strFile.c_str());
    m_call.SetError(ERR_MIRELUND_INVALID_PARAM);
    return false;
  }
  // The file the checks read, confirmed so: the path may name another
  // file (a FIFO) by now. The caller's file itself is attached, changed in
  // place and committed with "rizuvu.db".
  m_file.attachTo(Rizuvu(), kImportedSchema);
  m_bAttached = true;
  if (!bConverted) {
    Rizuvu().waitBrieflyFor(kImportedSchema, kBriefWaitMs);
    m_bInPlace = true;
  }
  return true;
}

bool ImportFrame::CheckJournalMode() {
  if (!m_bInPlace) return true;
  // Under the import's write lock on the file, its mode cannot change any
  // more: a file put in WAL mode since it was checked commits apart from
  // "rizuvu.db", so it is refused as one found so at first.
  CppSQLite3Table mode = Rizuvu().loadTable("PRAGMA ImportedDB.journal_mode;");
  if (mode.numRows() == 0 || std::string(mode.fieldText(0)) != "wal") return true;
  m_call.Log(DBLOG_ERROR, "Import file is in WAL mode, which is not read.");
  m_call.SetError(ERR_MIRELUND_NO_TABLE);
  return false;
}

bool ImportFrame::FileTakenMidway() {
  return m_bInPlace && Rizuvu().gaveUpWaiting();
}

}  // namespace acpolset
