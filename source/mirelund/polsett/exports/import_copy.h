// The private copy every import reads instead of the caller's file.
#ifndef MIRELUND_POLSETT_EXPORTS_IMPORT_COPY_H
#define MIRELUND_POLSETT_EXPORTS_IMPORT_COPY_H

#include <platform/private_copy.h>

#include <string>

#include "polsett/frame/section_call.h"

namespace polsett {

// What became of the file an import names.
enum class ImportCopyResult {
  Copied,   // the copy is made
  Missing,  // nothing to read there: left to the open's failure
  Refused,  // code 1, logged: a FIFO, a folder or a device; "rizuvu.db" or
            // "hestoril.db" by whatever name; or no copy could be made
};

// Pins the file the path names and, unless it is no regular file or is a
// live database of this server, copies it, owner-only, into the server's
// temp folder. No connection of the library ever opens the caller's file:
// nothing then reads or locks it but the one copying read, and a live
// database's locks, which the process's other connections hold, are never
// touched (closing any descriptor of a file drops every one of them).
ImportCopyResult MakeImportCopy(SectionCall& call, const std::string& strPath,
                                plat::PrivateCopy& copy);

}  // namespace polsett

#endif
