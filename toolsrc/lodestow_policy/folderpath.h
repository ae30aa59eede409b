// The export folder as one absolute path. A relative folder is taken from
// the folder the tool was started in, and every step, the archiver (which
// runs inside the folder) included, is handed that one path.
#ifndef LODESTOW_FOLDERPATH_H
#define LODESTOW_FOLDERPATH_H

#include <string>

// The folder's absolute path ending in '/': its real path (no ".." left,
// links resolved as the system resolves them) when it exists, else the path
// put after the current folder. Empty for an empty path.
std::string AbsoluteFolder(const std::string& path);

#endif
