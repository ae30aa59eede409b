// A new GUID as text, for the values of the policy document that need a
// fresh identifier (the firewall builder's exception ids).
#ifndef LODESTOW_GUIDTEXT_H
#define LODESTOW_GUIDTEXT_H

// Writes 36 lower-case hexadecimal digits and hyphens
// ("xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx") and a terminator into a buffer of
// at least 37 bytes. False, the buffer untouched, when the buffer is null or
// no GUID can be made; the firewall builder then writes "exid" "".
bool CreateGuidText(char* pszBuffer);

#endif
