/*
 * Decodes the five named XML entity references by copying text up to each '&' and matching the
 * table at that position.
 */
#include "lodestow_policy/xmlentities.h"

#include <string_view>

namespace {

struct Entity {
  std::string_view reference;
  char character;
};

const Entity kEntities[] = {
    {"&amp;", '&'}, {"&lt;", '<'}, {"&gt;", '>'}, {"&quot;", '"'}, {"&apos;", '\''},
};

}  // namespace

std::string DecodeXmlEntities(std::string strText) {
  const std::string_view text(strText);
  std::string strOut;
  strOut.reserve(text.size());
  size_t i = 0;
  while (i < text.size()) {
    const size_t amp = text.find('&', i);
    // With no '&' left, amp - i wraps to a huge count that substr clamps, copying the rest.
    strOut.append(text.substr(i, amp - i));
    if (amp == std::string_view::npos) break;
    i = amp + 1;
    // An unmatched '&' is kept and scanning resumes after it.
    char decoded = '&';
    for (const Entity& entity : kEntities) {
      if (text.compare(amp, entity.reference.size(), entity.reference) == 0) {
        decoded = entity.character;
        i = amp + entity.reference.size();
        break;
      }
    }
    strOut.push_back(decoded);
  }
  return strOut;
}
