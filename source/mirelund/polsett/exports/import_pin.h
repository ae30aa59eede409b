// The file an import names, pinned and looked at before anything opens it.
#ifndef MIRELUND_POLSETT_EXPORTS_IMPORT_PIN_H
#define MIRELUND_POLSETT_EXPORTS_IMPORT_PIN_H

#include <platform/pinned_file.h>

#include <string>

#include "polsett/frame/section_call.h"

namespace polsett {

// What became of the file an import names.
enum class ImportPinResult {
  Pinned,   // a regular file, no live database of this server
  Missing,  // nothing to read there: left to the open's failure
  Refused,  // code 1, logged: a FIFO, a folder or a device; "rizuvu.db" or
            // "hestoril.db" by whatever name
};

// Pins the file the path names and looks at it without opening it: only a
// regular file that is no live database of this server is kept. A live
// database is known by its device and inode, so no name or link of it
// gets through, and it is never opened here (closing a descriptor of it
// would drop the locks the process's other connections hold on it).
ImportPinResult PinImportFile(SectionCall& call, const std::string& strPath,
                              plat::PinnedFile& file);

}  // namespace polsett

#endif
