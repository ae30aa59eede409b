/*
 * Reads the server's global DLP dictionaries through the library and turns them into a JSON array
 * of name, description and keyword list. DictionaryList owns the library's list and frees it on
 * every return path. GetDlpGlobalDictJsonFromORVServer fills that list, then passes its count and
 * a maker of DictionaryArrayJson's text to MakeListText, which fills *pstrJson.
 */
#include "lodestow_policy/dictjson.h"

#include "lodestow_policy/jsonfields.h"
#include "lodestow_policy/listtext.h"
#include "lodestow_policy/textsplit.h"
#include "lodestow_policy/toollog.h"
#include "polsett/polsett.h"

namespace {

// The library's list, released however the step ends.
class DictionaryList {
 public:
  DictionaryList() = default;
  DictionaryList(const DictionaryList&) = delete;
  DictionaryList& operator=(const DictionaryList&) = delete;
  // Frees only a list the library handed out. The release's error code is dropped, since a
  // destructor has no way to report it.
  ~DictionaryList() {
    DWORD dwError = 0;
    if (m_pList != nullptr) DlpFreeGlobalDictionaries(&m_pList, &dwError);
  }
  // The address the library writes its list pointer into.
  std::vector<DLP_DICTIONARY_INFO>** out() { return &m_pList; }
  size_t size() const { return m_pList != nullptr ? m_pList->size() : 0; }
  const std::vector<DLP_DICTIONARY_INFO>& get() const { return *m_pList; }

 private:
  std::vector<DLP_DICTIONARY_INFO>* m_pList = nullptr;
};

}  // namespace

std::string DictionaryArrayJson(const std::vector<DLP_DICTIONARY_INFO>& vtDictionaries) {
  JsonText text;
  JsonWriter writer(text);
  CJsonOut out(writer);
  writer.StartArray();
  for (const DLP_DICTIONARY_INFO& dictionary : vtDictionaries) {
    out.BeginObject();
    out.Text("dnm", dictionary.DictionaryName);
    out.Text("desc", dictionary.Description);
    // The store keeps one keyword a line; the whole text is split, however
    // long it is.
    out.TextArray("cont", SplitText(dictionary.Keywords, '\n'));
    out.EndObject();
  }
  out.EndArray();
  // The buffer is copied with its explicit size, so the result does not depend on a terminating
  // character.
  return std::string(text.GetString(), text.GetSize());
}

bool GetDlpGlobalDictJsonFromORVServer(DWORD* pdwError, std::string* pstrJson) {
  CToolLog log(u"GetDlpGlobalDictJsonFromORVServer");
  log.Write(TOOLLOG_PROGRESS, u"Start");
  if (pdwError == nullptr || pstrJson == nullptr) {
    log.Write(TOOLLOG_ERROR, u"Invalid parameter.");
    return false;
  }
  *pdwError = 1;
  pstrJson->clear();
  DictionaryList list;
  if (!DlpGetGlobalDictionaries(list.out(), pdwError)) {
    log.Write(TOOLLOG_ERROR, u"DlpGetGlobalDictionaries Failed (Error = %lu).",
              static_cast<unsigned long>(*pdwError));
    return false;
  }
  *pdwError = 1;
  log.Write(TOOLLOG_PROGRESS, u"DictionaryList Count = %d", static_cast<int>(list.size()));
  if (!MakeListText(log, list.size(), pstrJson, [&](std::string* pstrText) {
        *pstrText = DictionaryArrayJson(list.get());
        return true;
      }))
    return false;
  *pdwError = 0;
  log.Write(TOOLLOG_PROGRESS, u"End");
  return true;
}
