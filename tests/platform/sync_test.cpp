// Critical sections, named mutexes and events, and the shared value, within
// one process and across two real processes.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "child_process.h"
#include "platform/win32.h"
#include "test_dir.h"

namespace {

// Each test points ORV_RUNTIME_DIR at a fresh directory, where named objects keep their files.
// runtime_ is declared first, so it exists before the variable is set to its path.
class SyncTest : public ::testing::Test {
 protected:
  bool ObjectFileExists(const std::string& file) const {
    return std::filesystem::exists(runtime_.Path(file));
  }
  TestDir runtime_;
  orvtest::ScopedEnv runtimeEnv_{"ORV_RUNTIME_DIR", runtime_.Path()};
};

using Child = orvtest::ChildProcess;

// The owning thread can enter twice, another thread's try fails meanwhile, and two leaves are
// needed before CriticalSectionLock in a second thread can enter.
TEST(CriticalSection, IsRecursiveAndExcludesOtherThreads) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EXPECT_TRUE(TryEnterCriticalSection(&cs));  // the owner enters again
  BOOL other = TRUE;
  std::thread([&] { other = TryEnterCriticalSection(&cs); }).join();
  EXPECT_FALSE(other);
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  std::thread([&] {
    plat::CriticalSectionLock lock(cs);
    other = TRUE;
  }).join();
  EXPECT_TRUE(other);
  DeleteCriticalSection(&cs);
}

// Passing TRUE makes the creator the owner. Creating the same name again opens the existing mutex
// and reports ERROR_ALREADY_EXISTS. The owner's wait through the second handle succeeds at once
// and takes a second level of ownership.
TEST_F(SyncTest, MutexIsRecursiveAndOwnedByOneThread) {
  plat::UniqueHandle m(CreateMutexW(nullptr, TRUE, u"Global\\Orv_Test_Mutex"));
  ASSERT_TRUE(m);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  plat::UniqueHandle again(CreateMutexW(nullptr, FALSE, u"Global\\Orv_Test_Mutex"));
  ASSERT_TRUE(again);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(WaitForSingleObject(again.get(), 0), WAIT_OBJECT_0);  // second level

  DWORD otherWait = 0, otherTimed = 0;
  BOOL otherRelease = TRUE;
  DWORD otherError = 0;
  // Another thread can neither take the mutex nor release it; the failed release reports
  // ERROR_NOT_OWNER.
  std::thread([&] {
    otherWait = WaitForSingleObject(m.get(), 0);
    otherTimed = WaitForSingleObject(m.get(), 20);
    otherRelease = ReleaseMutex(m.get());
    otherError = GetLastError();
  }).join();
  EXPECT_EQ(otherWait, WAIT_TIMEOUT);
  EXPECT_EQ(otherTimed, WAIT_TIMEOUT);
  EXPECT_FALSE(otherRelease);
  EXPECT_EQ(otherError, ERROR_NOT_OWNER);

  // Two levels are held, so one release still leaves the mutex owned. The release through the
  // second handle frees it, and a third release fails as not the owner.
  EXPECT_TRUE(ReleaseMutex(m.get()));
  std::thread([&] { otherWait = WaitForSingleObject(m.get(), 0); }).join();
  EXPECT_EQ(otherWait, WAIT_TIMEOUT);  // still held once
  EXPECT_TRUE(ReleaseMutex(again.get()));
  EXPECT_FALSE(ReleaseMutex(m.get()));
  EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

  // The mutex is now free, so another thread takes it and releases it before ending, which keeps
  // it from being abandoned.
  std::thread([&] {
    otherWait = WaitForSingleObject(m.get(), INFINITE);
    ReleaseMutex(m.get());
  }).join();
  EXPECT_EQ(otherWait, WAIT_OBJECT_0);
}

// A thread that ends while owning the mutex abandons it. The next waiter gets WAIT_ABANDONED and
// owns the mutex, so it must release it; after that the mutex behaves as usual.
TEST_F(SyncTest, ThreadEndingWhileOwningAbandonsTheMutex) {
  plat::UniqueHandle m(CreateMutexW(nullptr, FALSE, nullptr));
  ASSERT_TRUE(m);
  std::thread([&] { WaitForSingleObject(m.get(), INFINITE); }).join();
  EXPECT_EQ(WaitForSingleObject(m.get(), INFINITE), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(m.get()));
  EXPECT_EQ(WaitForSingleObject(m.get(), 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m.get()));
}

// Open finds only objects that exist, and a missing name sets ERROR_FILE_NOT_FOUND.
TEST_F(SyncTest, OpenFindsOnlyExistingObjects) {
  SetLastError(0);
  EXPECT_EQ(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"Global\\Orv_None"), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
  EXPECT_EQ(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"Global\\Orv_None"), nullptr);
  plat::UniqueHandle e(CreateEventW(nullptr, TRUE, FALSE, u"Global\\Orv_Name"));
  // Mutexes and events have separate names.
  EXPECT_EQ(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"Global\\Orv_Name"), nullptr);
  plat::UniqueHandle opened(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"Global\\Orv_Name"));
  EXPECT_TRUE(opened);
}

// A manual-reset event stays signalled until ResetEvent is called. An auto-reset event is cleared
// by the wait that takes it, and each SetEvent wakes a single waiter.
TEST_F(SyncTest, ManualAndAutoResetEvents) {
  plat::UniqueHandle manual(CreateEventW(nullptr, TRUE, FALSE, u"Global\\Orv_Manual"));
  plat::UniqueHandle automatic(CreateEventW(nullptr, FALSE, TRUE, nullptr));
  ASSERT_TRUE(manual);
  ASSERT_TRUE(automatic);
  EXPECT_EQ(WaitForSingleObject(manual.get(), 0), WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(manual.get(), 10), WAIT_TIMEOUT);
  EXPECT_TRUE(SetEvent(manual.get()));
  EXPECT_EQ(WaitForSingleObject(manual.get(), 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual.get(), 0), WAIT_OBJECT_0);  // stays signalled
  EXPECT_TRUE(ResetEvent(manual.get()));
  EXPECT_EQ(WaitForSingleObject(manual.get(), 0), WAIT_TIMEOUT);

  EXPECT_EQ(WaitForSingleObject(automatic.get(), 0), WAIT_OBJECT_0);  // initially set
  EXPECT_EQ(WaitForSingleObject(automatic.get(), 0), WAIT_TIMEOUT);   // the wait took it
  DWORD woke = 0;
  std::thread waiter([&] { woke = WaitForSingleObject(automatic.get(), INFINITE); });
  EXPECT_TRUE(SetEvent(automatic.get()));
  waiter.join();
  EXPECT_EQ(woke, WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(automatic.get(), 0), WAIT_TIMEOUT);
}

// Polls take no process-wide lock; two threads polling one auto-reset
// event (through one handle and through a second one opened by name) must
// still take each signal exactly once between them.
TEST_F(SyncTest, PollersConsumeEachAutoResetSignalOnce) {
  plat::UniqueHandle event(CreateEventW(nullptr, FALSE, FALSE, u"Global\\Orv_AutoPoll"));
  plat::UniqueHandle opened(OpenEventW(EVENT_ALL_ACCESS, FALSE, u"Global\\Orv_AutoPoll"));
  ASSERT_TRUE(event);
  ASSERT_TRUE(opened);
  std::atomic<bool> stop{false};
  std::atomic<int> taken{0};
  std::atomic<int> polling{0};
  // Each poller counts the signals it takes with zero-timeout waits until stop is set.
  auto poll = [&](HANDLE h) {
    ++polling;
    while (!stop.load()) {
      if (WaitForSingleObject(h, 0) == WAIT_OBJECT_0) ++taken;
    }
  };
  std::thread first(poll, event.get());
  std::thread second(poll, opened.get());
  while (polling.load() < 2) std::this_thread::yield();  // both race for every signal
  constexpr int kSignals = 5000;
  int overTaken = 0;
  // After each signal the loop waits until it has been taken; a count above i means one signal was
  // taken twice.
  for (int i = 1; i <= kSignals; ++i) {
    ASSERT_TRUE(SetEvent(event.get()));
    while (taken.load() < i) std::this_thread::yield();
    if (taken.load() > i) ++overTaken;
  }
  stop = true;
  first.join();
  second.join();
  EXPECT_EQ(overTaken, 0);
  EXPECT_EQ(taken.load(), kSignals);
  EXPECT_EQ(WaitForSingleObject(event.get(), 0), WAIT_TIMEOUT);

  // A closed handle is not found by the lock-free lookup either.
  HANDLE closed = opened.release();
  ASSERT_TRUE(CloseHandle(closed));
  EXPECT_EQ(WaitForSingleObject(closed, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// More handles than the lock-free lookup holds: the rest are found under
// the lock, each polled and reset on its own.
TEST_F(SyncTest, EveryOneOfManyHandlesPolls) {
  // Even indices are manual-reset and odd ones auto-reset, and every third event is set. For
  // example, index 3 (auto-reset) succeeds once and then times out, index 6 (manual-reset)
  // succeeds, and index 1 times out both times.
  std::vector<plat::UniqueHandle> events;
  for (int i = 0; i < 1500; ++i) {
    events.emplace_back(CreateEventW(nullptr, i % 2 == 0, FALSE, nullptr));
    ASSERT_TRUE(events.back());
  }
  for (size_t i = 0; i < events.size(); i += 3) ASSERT_TRUE(SetEvent(events[i].get()));
  for (size_t i = 0; i < events.size(); ++i) {
    const DWORD expected = i % 3 == 0 ? WAIT_OBJECT_0 : WAIT_TIMEOUT;
    EXPECT_EQ(WaitForSingleObject(events[i].get(), 0), expected) << i;
    if (i % 2 != 0) {
      EXPECT_EQ(WaitForSingleObject(events[i].get(), 0), WAIT_TIMEOUT) << i;  // auto-reset
    }
  }
}

// A pointer the API never handed out, a handle already closed and a null handle each fail;
// ReleaseMutex also refuses an event.
TEST_F(SyncTest, BadHandlesFail) {
  int notAHandle = 0;
  EXPECT_EQ(WaitForSingleObject(&notAHandle, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
  HANDLE e = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  EXPECT_FALSE(ReleaseMutex(e));  // not a mutex
  EXPECT_TRUE(CloseHandle(e));
  EXPECT_FALSE(CloseHandle(e));
  EXPECT_FALSE(SetEvent(nullptr));
}

// The object's file lasts as long as any handle is open. After a is closed, b still sees the
// signalled state. Closing b removes the file, and a new create under the same name gets a fresh,
// unsignalled object with ERROR_SUCCESS.
TEST_F(SyncTest, TheLastCloseRemovesTheObject) {
  HANDLE a = CreateEventW(nullptr, TRUE, FALSE, u"Global\\Orv_Life");
  HANDLE b = OpenEventW(EVENT_ALL_ACCESS, FALSE, u"Global\\Orv_Life");
  ASSERT_NE(b, nullptr);
  EXPECT_TRUE(ObjectFileExists("event.Orv_Life"));
  SetEvent(a);
  CloseHandle(a);
  EXPECT_TRUE(ObjectFileExists("event.Orv_Life"));
  EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
  CloseHandle(b);
  EXPECT_FALSE(ObjectFileExists("event.Orv_Life"));
  plat::UniqueHandle fresh(CreateEventW(nullptr, TRUE, FALSE, u"Global\\Orv_Life"));
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
  EXPECT_EQ(WaitForSingleObject(fresh.get(), 0), WAIT_TIMEOUT);
}

// The child takes the mutex, tells the parent, and ends still owning it once released. The parent
// sees the mutex held until then, and afterwards gets WAIT_ABANDONED along with ownership.
TEST_F(SyncTest, ProcessDyingWithTheMutexAbandonsItToTheOther) {
  const char16_t* name = u"Global\\Orv_Connect_Mutex";
  Child child([name](Child& self) {
    HANDLE m = CreateMutexW(nullptr, FALSE, name);
    if (!m || WaitForSingleObject(m, INFINITE) != WAIT_OBJECT_0) return 1;
    self.Tell();
    self.Await();
    return 0;  // ends holding the mutex
  });
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.AwaitChild());
  plat::UniqueHandle m(OpenMutexW(MUTEX_ALL_ACCESS, FALSE, name));
  ASSERT_TRUE(m);
  EXPECT_EQ(WaitForSingleObject(m.get(), 0), WAIT_TIMEOUT);  // the child has it
  child.Release();
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(WaitForSingleObject(m.get(), INFINITE), WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(m.get()));
  EXPECT_EQ(WaitForSingleObject(m.get(), 0), WAIT_OBJECT_0);
  EXPECT_TRUE(ReleaseMutex(m.get()));
}

TEST_F(SyncTest, ManualResetEventSetInOneProcessIsSeenInTheOther) {
  const char16_t* name = u"Global\\Orv_Eventlog_Reload_Event";
  Child child([name](Child& self) {
    HANDLE e = CreateEventW(nullptr, TRUE, FALSE, name);
    if (!e) return 1;
    self.Tell();
    self.Await();
    return SetEvent(e) ? 0 : 2;
  });
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.AwaitChild());
  // Creating under the name the child already made opens that same event and reports
  // ERROR_ALREADY_EXISTS.
  plat::UniqueHandle e(CreateEventW(nullptr, TRUE, FALSE, name));
  ASSERT_TRUE(e);
  EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
  EXPECT_EQ(WaitForSingleObject(e.get(), 0), WAIT_TIMEOUT);
  child.Release();
  EXPECT_EQ(WaitForSingleObject(e.get(), INFINITE), WAIT_OBJECT_0);
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_EQ(WaitForSingleObject(e.get(), 0), WAIT_OBJECT_0);  // manual: still set
  EXPECT_TRUE(ResetEvent(e.get()));
}

// The initial owner holds the mutex from the moment it is created, so the child's zero-timeout
// wait times out and the child returns 0.
TEST_F(SyncTest, InitialOwnerHoldsTheMutexBeforeOthersSeeIt) {
  plat::UniqueHandle m(CreateMutexW(nullptr, TRUE, u"Global\\Orv_Owned"));
  ASSERT_TRUE(m);
  Child child([](Child&) {
    HANDLE h = OpenMutexW(MUTEX_ALL_ACCESS, FALSE, u"Global\\Orv_Owned");
    if (!h) return 1;
    return WaitForSingleObject(h, 0) == WAIT_TIMEOUT ? 0 : 2;
  });
  ASSERT_TRUE(child.started());
  EXPECT_EQ(child.Wait(), 0);
  EXPECT_TRUE(ReleaseMutex(m.get()));
}

// A child that ends without closing its handle leaves the object's file behind. The next create
// under that name gets a new object, unsignalled and with ERROR_SUCCESS, even though the dead one
// had been made signalled.
TEST_F(SyncTest, ObjectLeftByACrashIsReplaced) {
  Child child([](Child&) {
    HANDLE e = CreateEventW(nullptr, TRUE, TRUE, u"Global\\Orv_Crashed");
    return e ? 0 : 1;  // ends without closing the handle
  });
  ASSERT_TRUE(child.started());
  ASSERT_EQ(child.Wait(), 0);
  EXPECT_TRUE(ObjectFileExists("event.Orv_Crashed"));
  plat::UniqueHandle e(CreateEventW(nullptr, TRUE, FALSE, u"Global\\Orv_Crashed"));
  ASSERT_TRUE(e);
  EXPECT_EQ(GetLastError(), ERROR_SUCCESS);  // a new object, not the dead one
  EXPECT_EQ(WaitForSingleObject(e.get(), 0), WAIT_TIMEOUT);
}

// MapSharedDword(name, initial) sets the value to initial only for the first mapper; later
// mappers, in any process, see the current value. The same name in the same process gives the same
// pointer.
TEST_F(SyncTest, SharedValueIsOneValueForAllProcesses) {
  Child child([](Child& self) {
    std::atomic<DWORD>* v = plat::MapSharedDword(".ORV_Log", 3);  // the first mapper
    if (v->load() != 3) return 100;
    v->store(15);
    self.Tell();
    self.Await();
    const DWORD seen = v->load();
    plat::UnmapSharedDword(v);
    // The child's exit status carries the value it sees after the parent's store, which is 7.
    return static_cast<int>(seen);
  });
  ASSERT_TRUE(child.started());
  ASSERT_TRUE(child.AwaitChild());
  std::atomic<DWORD>* mask = plat::MapSharedDword(".ORV_Log", 99);  // not the first: no reset
  EXPECT_EQ(mask->load(), 15u);
  mask->store(7);
  child.Release();
  EXPECT_EQ(child.Wait(), 7);

  // The second map in the same process returns the same pointer, and the value stays readable
  // after the first of the two unmaps.
  std::atomic<DWORD>* again = plat::MapSharedDword(".ORV_Log", 1);
  EXPECT_EQ(again, mask);  // one value per name and process
  plat::UnmapSharedDword(again);
  EXPECT_EQ(mask->load(), 7u);
  plat::UnmapSharedDword(mask);
  // With every mapping gone and the child ended, the next mapper is first again, so the value
  // starts at 3.
  std::atomic<DWORD>* fresh = plat::MapSharedDword(".ORV_Log", 3);
  EXPECT_EQ(fresh->load(), 3u);  // the last user gone, the value starts anew
  plat::UnmapSharedDword(fresh);
}

}  // namespace
