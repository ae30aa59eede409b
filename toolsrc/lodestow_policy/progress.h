// The console progress of the policy step, for the user watching a long
// export: one line that overwrites itself, then a line end.
#ifndef LODESTOW_PROGRESS_H
#define LODESTOW_PROGRESS_H

#include <cstddef>
#include <string>

// "\rPolicy Export in Progress: [<p>%]" after policy i (counting from 0) of
// n, with p = (i + 1) * 100 / n in integers, so the last policy shows 100%
// whatever n is.
std::string PolicyProgressText(size_t i, size_t n);

// Prints that text to standard output at once; EndPolicyProgress prints the
// "\n" that follows the last policy.
void ShowPolicyProgress(size_t i, size_t n);
void EndPolicyProgress();

#endif
