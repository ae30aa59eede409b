#include "lodestow_policy/progress.h"

#include <cstdint>
#include <cstdio>

std::string PolicyProgressText(size_t i, size_t n) {
  // In integers: with a floating step, 97 * (100.0 / 97) ends below 100.
  const uint64_t uPercent = n == 0 ? 100 : (static_cast<uint64_t>(i) + 1) * 100 / n;
  return "\rPolicy Export in Progress: [" + std::to_string(uPercent) + "%]";
}

void ShowPolicyProgress(size_t i, size_t n) {
  std::fputs(PolicyProgressText(i, n).c_str(), stdout);
  std::fflush(stdout);
}

void EndPolicyProgress() {
  std::fputs("\n", stdout);
  std::fflush(stdout);
}
