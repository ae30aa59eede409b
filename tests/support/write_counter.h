// Writes to regular files counted, and the process ended at a chosen one,
// to show what a crash at any write leaves behind (or a hook called
// there); a file removed counts as a write (SQLite commits by removing a
// journal). write_counter.cpp defines write, pwrite, pwrite64, writev,
// copy_file_range and unlink in the test program itself (exported, so
// every library the program loads binds to them); they hand every call to
// the C library's own.
#ifndef ORV_TESTS_SUPPORT_WRITE_COUNTER_H
#define ORV_TESTS_SUPPORT_WRITE_COUNTER_H

#include <functional>
#include <string>
#include <vector>

namespace orvtest {

// From now on, counts the writes to regular files in the folders (their
// canonical paths, sub-folders included) and the removals of files named
// by absolute paths in them; the nKillAt-th one ends the process with
// _exit(nExitCode) before it happens (0: none does).
void ArmWriteCounter(long nKillAt, int nExitCode, const std::vector<std::string>& vtFolders);
// From now on, counts the same writes and calls the hook once, before the
// nAt-th of them happens, inside that write (another program can be made
// to take a lock at a chosen moment of what writes).
void CallAtWrite(long nAt, std::function<void()> hook, const std::vector<std::string>& vtFolders);
// Stops counting; the writes counted since armed.
long DisarmWriteCounter();

}  // namespace orvtest

#endif
