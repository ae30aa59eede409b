// The check that an import which reported success stored what its file
// holds: the live rows compared with the file's rows under the import's
// documented conversions, and every difference those conversions do not
// explain reported. For files of the current layout (the hostile files are
// current exports spoiled by an SQL edit); the conversions of older files
// are not modelled.
#ifndef MIRELUND_ACPOLSET_TEST_IMPORT_CHECK_H
#define MIRELUND_ACPOLSET_TEST_IMPORT_CHECK_H

#include <platform/win32.h>

#include <filesystem>
#include <string>
#include <vector>

#include "polsett/firewall/firewall_records.h"
#include "wrappers/CppSQLite3.h"

namespace import_check {

namespace fs = std::filesystem;

// One imported policy: its id in the file, its id in "rizuvu.db".
struct PolicyPair {
  WORD wFile;
  WORD wLive;
};

// The policy imports (54, 101, 115). before is a copy of the file as the
// import was given it, after the file itself once imported (the import
// rewrites the catalogue ids inside it to the server's). Conversions taken
// as explained:
// - the policy row: ExFlags NULL as 0; a matched policy keeps its stored
//   name (equal letter case aside), a new one takes the file's; the old
//   name and description compared as texts (the import pads them to their
//   fields); GUID and the policy info blocks are the server's;
// - per-policy tables against the imported file, each stored value as its
//   reader takes it into its record's field (an integer cut to the field's
//   unsigned width, a text up to a zero byte or its field), so that a value
//   stored whole but read back as another shows: selections of catalogue
//   entries the server lacks left out, the application-control
//   sub-categories the import skips left out, restricted sites renumbered
//   (their addresses follow), custom file-activity extensions matched by
//   name, update URLs rebuilt from the server's update managers, an unknown
//   patch server cleared, application 62's status merged into 102, NULL
//   Wi-Fi texts stored empty;
// - the DLP global lists against the file before the import, by key
//   (letter case aside): ids renumbered (and the policies' selections
//   following them), a found domain, file type or application kept as the
//   server has it, a new application's name numbered when taken, rows
//   without a name left out.
// Empty when nothing is left unexplained; else a line a difference.
std::string UnexplainedDifferences(CppSQLite3DB& live, const fs::path& before,
                                   const fs::path& after, const std::vector<PolicyPair>& vtPairs);

// Export 81's list against its file (current layout) and the policy's own
// exceptions: each record equals the file's row of its name (numbers,
// texts and ICMP statuses whole), or is the policy's own exception of a
// name the file does not hand in; a default exception of the file is
// mapped onto the server's (explained). vtLeftOut receives the names of
// the file's exceptions the list does not hold.
std::string UnexplainedListDifferences(const std::vector<FIREWALL_EXCEPTION>& vtList,
                                       const fs::path& file,
                                       const std::vector<FIREWALL_EXCEPTION>& vtPolicy,
                                       std::vector<std::u16string>& vtLeftOut);

}  // namespace import_check

#endif
