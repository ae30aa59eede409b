// Lists the stored settings keep in one text: excluded extensions separated
// by dots, dictionary keywords one a line.
#ifndef LODESTOW_TEXTSPLIT_H
#define LODESTOW_TEXTSPLIT_H

#include <string>
#include <string_view>
#include <vector>

// The pieces of the text between separators, in order; empty pieces (runs
// of separators, one at either end) are dropped.
std::vector<std::string> SplitText(std::string_view text, char chSeparator);

#endif
