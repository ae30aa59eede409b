// "Dlpdict.dat": the DLP dictionaries of the server's global catalogue.
#ifndef LODESTOW_DICTJSON_H
#define LODESTOW_DICTJSON_H

#include <string>
#include <vector>

#include "polsett/records.h"

// The text of "Dlpdict.dat" for these dictionaries: name, description and
// the keywords of the whole keyword text, one a line (empty lines dropped).
std::string DictionaryArrayJson(const std::vector<DLP_DICTIONARY_INFO>& vtDictionaries);

// Reads every dictionary (DlpGetGlobalDictionaries, released with
// DlpFreeGlobalDictionaries) into *pstrJson, empty when there is none; code
// 0. False with the library's code when the read fails.
bool GetDlpGlobalDictJsonFromORVServer(DWORD* pdwError, std::string* pstrJson);

#endif
