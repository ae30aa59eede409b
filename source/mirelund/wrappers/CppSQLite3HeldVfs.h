// The SQLite VFS through which a connection opens a held file
// (plat::HeldFile) by its descriptor's name, "/proc/self/fd/N". It is the
// default VFS but for two steps, and only for such names: the full path
// keeps the name as it is (the default resolves symbolic links, which would
// name the path again), and the open follows the name (the default refuses
// to open a symbolic link). The name leads the system to the held file
// itself, so SQLite reads, locks and writes the file that was looked at:
// its locks are those of the file, shared with every other connection to
// it. No file can be made beside such a name, so a connection that writes
// a held file keeps its journal in memory.
#ifndef MIRELUND_CPPSQLITE3_HELD_VFS_H
#define MIRELUND_CPPSQLITE3_HELD_VFS_H

// The VFS's name, registered when the library loads; null when
// the default VFS cannot be extended so (then no held file can be opened).
const char* CppSQLite3HeldFileVfs();

#endif
