/*
 * Splits a text at each separator, dropping empty pieces.
 */
#include "lodestow_policy/textsplit.h"

std::vector<std::string> SplitText(std::string_view text, char chSeparator) {
  std::vector<std::string> vtPieces;
  size_t nStart = 0;
  // With <=, a last piece that ends at the text's end is still taken: "a..b." gives "a" and "b".
  while (nStart <= text.size()) {
    size_t nEnd = text.find(chSeparator, nStart);
    if (nEnd == std::string_view::npos) nEnd = text.size();
    if (nEnd > nStart) vtPieces.emplace_back(text.substr(nStart, nEnd - nStart));
    nStart = nEnd + 1;
  }
  return vtPieces;
}
