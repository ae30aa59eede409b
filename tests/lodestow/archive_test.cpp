// The archive step with the installed 7-Zip: what "Export.zip" holds, what
// is removed after it, and a failing archiver that leaves every file and no
// archive. Also the child process runner and the recursive folder clean-up.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <platform/text.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>

#include "archive_listing.h"
#include "lodestow_policy/archive.h"
#include "orv_test_env.h"
#include "tool_log_fixture.h"

namespace {

namespace fs = orvtest::fs;
using lodestow_test::ArchiveEntries;

// Walks the whole tree and returns each entry's path relative to the folder, folders included:
// "Policy" appears next to "Policy/c.dat". Sorting makes the comparisons independent of the order
// the directory iterator yields.
std::vector<std::string> Listing(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    names.push_back(fs::relative(entry.path(), folder).string());
  std::sort(names.begin(), names.end());
  return names;
}

class ArchiveStep : public ::testing::Test {
 protected:
  // Seeds five files, two of them under Policy, each holding its own relative name. Each test then
  // passes a subset of these names as the files the run wrote.
  ArchiveStep() {
    fs::create_directories(Folder() / "Policy");
    for (const char* name : {"Group.dat", "AdmNotifiSet.dat", "User.csv", "Policy/a b.dat",
                             "Policy/c.dat"})
      orvtest::WriteText(Folder() / name, name);
  }
  // A folder with a blank in its name.
  fs::path Folder() const { return root_.Path() / "Export here"; }
  // Hands over the folder as UTF-16 text with a '/' appended, together with the relative names of
  // the files to pack.
  bool Compress(const std::vector<std::string>& written) {
    return CompressExportedFiles(plat::ToU16(Folder().string() + "/").c_str(), written);
  }
  // Members are destroyed in reverse order, so the temporary folder goes before the log fixture
  // does.
  lodestow_test::ToolLogFile log_;
  orvtest::TempFolder root_{"lodestow-archive"};
};

// notes.txt and Policy/old.dat are not in the list. They must survive, and the archive must hold
// exactly the five listed names. Policy stays because old.dat still lives in it.
TEST_F(ArchiveStep, PacksWhatTheRunWroteThenRemovesIt) {
  orvtest::WriteText(Folder() / "notes.txt", "mine");         // not the run's
  orvtest::WriteText(Folder() / "Policy" / "old.dat", "old");  // an earlier run's
  ASSERT_TRUE(Compress({"Group.dat", "AdmNotifiSet.dat", "Policy/a b.dat", "Policy/c.dat",
                        "User.csv"}));
  EXPECT_EQ(ArchiveEntries(Folder() / "Export.zip"),
            (std::vector<std::string>{"AdmNotifiSet.dat", "Group.dat", "Policy/a b.dat",
                                      "Policy/c.dat", "User.csv"}));
  EXPECT_EQ(Listing(Folder()),
            (std::vector<std::string>{"Export.zip", "Policy", "Policy/old.dat", "notes.txt"}));
  // Only the owner's read and write bits may be set on the finished archive.
  struct stat st;
  ASSERT_EQ(stat((Folder() / "Export.zip").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Once all of Policy's files are packed, the Policy folder itself disappears from the listing. The
// second call proves the archive is rebuilt from scratch: it ends up holding only User.csv, not
// the three earlier entries as well.
TEST_F(ArchiveStep, AnOldArchiveIsReplacedNotAddedTo) {
  ASSERT_TRUE(Compress({"Group.dat", "Policy/c.dat", "Policy/a b.dat"}));
  EXPECT_EQ(Listing(Folder()), (std::vector<std::string>{"AdmNotifiSet.dat", "Export.zip",
                                                         "User.csv"}));
  ASSERT_TRUE(Compress({"User.csv"}));
  EXPECT_EQ(ArchiveEntries(Folder() / "Export.zip"), (std::vector<std::string>{"User.csv"}));
  EXPECT_EQ(Listing(Folder()), (std::vector<std::string>{"AdmNotifiSet.dat", "Export.zip"}));
}

TEST_F(ArchiveStep, AFailingArchiverLeavesEveryFileAndNoArchive) {
  orvtest::WriteText(Folder() / "Export.zip", "earlier archive");
  const fs::path failing = root_.Path() / "fails.sh";
  orvtest::WriteText(failing, "#!/bin/sh\necho partial > \"$5\"\nexit 2\n");
  fs::permissions(failing, fs::perms::owner_all);
  const std::vector<std::string> before = Listing(Folder());
  {
    // The archiver program is taken from the variable named by ORV_LODESTOW_7ZIP_ENV.
    orvtest::ScopedEnv archiver(ORV_LODESTOW_7ZIP_ENV, failing.string());
    EXPECT_FALSE(Compress({"Group.dat", "Policy/c.dat"}));
  }
  EXPECT_EQ(Listing(Folder()), before);
  EXPECT_EQ(orvtest::ReadText(Folder() / "Export.zip"), "earlier archive");
  {
    orvtest::ScopedEnv archiver(ORV_LODESTOW_7ZIP_ENV, "7zz");  // not an absolute path
    EXPECT_FALSE(Compress({"Group.dat"}));
  }
  {
    // An absolute path that does not exist is refused as well.
    orvtest::ScopedEnv archiver(ORV_LODESTOW_7ZIP_ENV, (root_.Path() / "missing").string());
    EXPECT_FALSE(Compress({"Group.dat"}));
  }
  EXPECT_EQ(Listing(Folder()), before);
  // An empty list of written files also counts as a failure.
  EXPECT_FALSE(Compress({}));
}

// The exit code comes back through the pointer. A program killed by a signal still returns true
// but reports -1. A program that cannot be started, or an empty argument list, returns false.
TEST(RunProcess, ExitStatusOfAProgramStartedWithoutAShell) {
  int nExit = -5;
  ASSERT_TRUE(RunProcessAndWait({"/bin/sh", "-c", "exit 3"}, &nExit));
  EXPECT_EQ(nExit, 3);
  // One argument stays one argument, whatever it holds.
  orvtest::TempFolder folder("lodestow-run");
  // Under sh -c, the first argument after the script becomes $0 and the next becomes $1. The test
  // passes only if "a; b" arrives as one unsplit word and the third parameter became the child's
  // working directory.
  ASSERT_TRUE(RunProcessAndWait({"/bin/sh", "-c", "test \"$0\" = 'a; b' && test \"$(pwd)\" = \"$1\"",
                                 "a; b", folder.Path().string()},
                                &nExit, folder.Path().c_str()));
  EXPECT_EQ(nExit, 0);
  // The shell sends itself SIGKILL, so it never reaches an exit code of its own.
  ASSERT_TRUE(RunProcessAndWait({"/bin/sh", "-c", "kill -9 $$"}, &nExit));
  EXPECT_EQ(nExit, -1);
  EXPECT_FALSE(RunProcessAndWait({"/nonexistent/program"}, &nExit));
  EXPECT_FALSE(RunProcessAndWait({}, &nExit));
}

// The tree holds a nested file and a directory symlink pointing outside it. Success is reported as
// 1, and a null path gives 0.
TEST(DeleteFolder, EmptiesTheTreeWithoutFollowingLinks) {
  lodestow_test::ToolLogFile log;
  orvtest::TempFolder root("lodestow-delete");
  const fs::path outside = root.Path() / "outside";
  const fs::path folder = root.Path() / "Policy";
  fs::create_directories(outside);
  fs::create_directories(folder / "sub" / "deeper");
  orvtest::WriteText(outside / "keep.txt", "keep");
  orvtest::WriteText(folder / "a.dat", "a");
  orvtest::WriteText(folder / "sub" / "deeper" / "b.dat", "b");
  fs::create_directory_symlink(outside, folder / "link");
  // Afterwards the folder itself still exists but is empty. The link was removed without anything
  // being deleted through it, since keep.txt survives.
  EXPECT_EQ(DeleteFilesFromFolder(plat::ToU16(folder.string()).c_str()), 1);
  EXPECT_TRUE(fs::is_empty(folder));
  EXPECT_TRUE(fs::exists(outside / "keep.txt"));
  EXPECT_EQ(DeleteFilesFromFolder(nullptr), 0);
}

}  // namespace
