// The descriptors the process has open, for a test that shows a call
// leaves none behind.
#ifndef ORV_TESTS_SUPPORT_OPEN_DESCRIPTORS_H
#define ORV_TESTS_SUPPORT_OPEN_DESCRIPTORS_H

#include <filesystem>

namespace orvtest {

inline int OpenDescriptors() {
  int nOpen = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++nOpen;
  }
  return nOpen;
}

}  // namespace orvtest

#endif
