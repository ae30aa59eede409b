// Stored texts of the firewall and schedule settings hold XML entity
// references; the policy document carries the characters themselves.
#ifndef LODESTOW_XMLENTITIES_H
#define LODESTOW_XMLENTITIES_H

#include <string>

// A copy of the text with "&amp;", "&lt;", "&gt;", "&quot;" and "&apos;"
// replaced by their characters, in one left-to-right pass: a decoded
// character is never read again, so "&amp;lt;" gives "&lt;". Numeric
// references such as "&#39;" and unknown names stay as they are.
std::string DecodeXmlEntities(std::string strText);

#endif
