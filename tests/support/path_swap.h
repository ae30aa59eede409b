// A FIFO put where a file was, while code reads the file, to show that
// the code never waits on what the path names after its check:
//
// - ScopedSwapAfterLook puts it there at the one moment that matters: right
//   after the code first looks at what the path names. path_swap.cpp
//   defines stat, fstat and their 64-bit names in the test program itself,
//   so every library the program loads binds to them; they hand every call
//   to the C library's own.
// - PathSwapper puts a FIFO and a fresh copy of the file there in turn, on
//   a thread of its own, for as long as it lives.
//
// The FIFO keeps a name of its own beside the path (it is linked to the
// path, not moved), so that an open still waiting on it can be given its
// writer (ReleaseFifo) and the test can end.
#ifndef ORV_TESTS_SUPPORT_PATH_SWAP_H
#define ORV_TESTS_SUPPORT_PATH_SWAP_H

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

namespace orvtest {

// Makes the FIFO (mode 0600); false when it cannot be made.
bool MakeFifo(const std::filesystem::path& fifo);

// Gives an open waiting on the FIFO a writer that comes and goes, so that
// the open returns.
void ReleaseFifo(const std::filesystem::path& fifo);

// Runs the call on a thread of its own; false when it has not returned
// within the limit. A call still waiting then gets the FIFO's writer until
// it returns, so the test can go on.
bool ReturnsWithin(std::chrono::milliseconds limit, const std::function<void()>& call,
                   const std::filesystem::path& fifo);

// While it lives, the first look at what `path` names (a stat of the path,
// or an fstat of a descriptor opened on it) is followed at once by the FIFO
// linked over the path: the look saw the file, what follows meets the FIFO.
class ScopedSwapAfterLook {
 public:
  ScopedSwapAfterLook(const std::filesystem::path& path, const std::filesystem::path& fifo);
  ~ScopedSwapAfterLook();
  ScopedSwapAfterLook(const ScopedSwapAfterLook&) = delete;
  ScopedSwapAfterLook& operator=(const ScopedSwapAfterLook&) = delete;

  // True once the FIFO has been put there.
  bool Swapped() const;
};

// Puts the FIFO and a fresh copy of `file` at `path` in turn, each by a
// rename, from the moment it is made (a copy first) until it ends; it
// leaves a copy of the file there.
class PathSwapper {
 public:
  PathSwapper(std::filesystem::path path, std::filesystem::path file, std::filesystem::path fifo);
  ~PathSwapper();
  PathSwapper(const PathSwapper&) = delete;
  PathSwapper& operator=(const PathSwapper&) = delete;

  // How many times the FIFO was put there so far.
  int FifoSwaps() const { return nFifoSwaps_.load(); }

 private:
  void PutCopy();
  void PutFifo();

  std::filesystem::path path_;
  std::filesystem::path file_;
  std::filesystem::path fifo_;
  std::atomic<bool> bStop_{false};
  std::atomic<int> nFifoSwaps_{0};
  std::thread thread_;
};

}  // namespace orvtest

#endif
