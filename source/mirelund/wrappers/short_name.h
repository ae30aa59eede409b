// A file whose path is longer than SQLite's own file layer takes, reached
// by a short name: its folder held by a descriptor and named through
// /proc/self/fd, which the system resolves to the folder itself. The
// journal's name SQLite derives from it, the short name and "-journal",
// reaches the journal beside the file, so a hot journal there is rolled
// back before anything is read, as for any other path.
//
// Such a name means something to this process alone. It is only ever read
// through: a commit of several files lists each file's journal in its
// super-journal by name, and another process's recovery could not find a
// journal listed so.
#ifndef MIRELUND_WRAPPERS_SHORT_NAME_H
#define MIRELUND_WRAPPERS_SHORT_NAME_H

#include <platform/io.h>
#include <sqlite3.h>

#include <mutex>
#include <string>

namespace sqlite_short_name {

// SQLite's own file layer, whatever layer is the process's default, and
// the suffix its pager gives a file's journal.
inline constexpr char kOwnLayer[] = "unix";
inline constexpr char kJournalSuffix[] = "-journal";

// Whether SQLite's own layer takes the path as it is: its full path, links
// resolved as that layer resolves them, leaves room for the journal's name.
bool OwnLayerTakes(const std::string& strPath);
// The longest full path SQLite's own layer takes, in bytes.
int OwnLayerLimit();

// The short name of the file the path names (links resolved), and the
// descriptor of its folder, which must stay open as long as anything uses
// the name. False when none can be made (no /proc, a folder that cannot
// be held).
bool Make(const std::string& strPath, plat::UniqueFd& folder, std::string& strShortName);

// SQLite's own layer under a name of its own, which takes a short name as
// the full path it is: registered while the object lives (one at a time,
// so no open meets another's registration half done), and only for the
// open, so that no copy of the library leaves its layer registered in a
// SQLite that outlives it. The connection keeps the layer's address, which
// lives as long as the library.
class Registration {
 public:
  Registration();
  ~Registration();
  Registration(const Registration&) = delete;
  Registration& operator=(const Registration&) = delete;

  // The layer's name, for sqlite3_open_v2.
  const char* Name() const;
  // Whether the layer is this one.
  static bool Is(const sqlite3_vfs* pVfs);

 private:
  std::lock_guard<std::mutex> m_guard;
};

}  // namespace sqlite_short_name

#endif
