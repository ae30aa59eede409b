// The catalogue steps of a run: the library's lists, released on every
// path, into the texts of catalogjson.cpp.
#include "lodestow_policy/catalogjson.h"
#include "lodestow_policy/listtext.h"
#include "polsett/polsett.h"

namespace {

// The second argument FreePointerEx is given when it releases the device list.
const DWORD kFreeDeviceList = 1;

// Owns the list GetGlobalDevicesByName fills and releases it on every return; copying is deleted
// so the list is never freed twice.
class DeviceList {
 public:
  DeviceList() = default;
  DeviceList(const DeviceList&) = delete;
  DeviceList& operator=(const DeviceList&) = delete;
  ~DeviceList() {
    if (m_pList != nullptr) FreePointerEx(m_pList, kFreeDeviceList);
  }
  // The address the library writes the new list into; the destructor frees whatever it left there.
  DC_GLOBAL_DEVICE_LIST** out() { return &m_pList; }
  const DC_GLOBAL_DEVICE_LIST* get() const { return m_pList; }

 private:
  DC_GLOBAL_DEVICE_LIST* m_pList = nullptr;
};

// The application white list of the DLP administrator lists.
class DlpAppList {
 public:
  DlpAppList() = default;
  DlpAppList(const DlpAppList&) = delete;
  DlpAppList& operator=(const DlpAppList&) = delete;
  // The same request that read the data is handed back to release it.
  ~DlpAppList() {
    DWORD dwError = 0;
    if (m_pData != nullptr) DBDlpFreeAdmnSettData(&m_request, m_pData, &dwError);
  }
  const DLP_ADMNSETT_REQUEST* request() const { return &m_request; }
  void** out() { return &m_pData; }
  // The library hands the data back untyped; for the white-list request it is read as a vector of
  // entries.
  const std::vector<DLP_APP_WHITELIST_ENTRY>* get() const {
    return static_cast<const std::vector<DLP_APP_WHITELIST_ENTRY>*>(m_pData);
  }

 private:
  // Built once per object: a get-data request on the application white list.
  DLP_ADMNSETT_REQUEST m_request = MakeRequest();
  void* m_pData = nullptr;

  static DLP_ADMNSETT_REQUEST MakeRequest() {
    DLP_ADMNSETT_REQUEST request{};
    request.DlpListType = DLP_ADMNSETT_TYPE_APP_WHITE_LIST;
    request.DlpOperation = DLP_ADMNSETT_OPERATION_GET_DATA;
    return request;
  }
};

// The first checks every catalogue step shares: false (logged) for a
// missing argument, else code 1 and an empty text until the step succeeds.
bool StartStep(CToolLog& log, std::string* pstrJson, DWORD* pdwError) {
  log.Write(TOOLLOG_PROGRESS, u"Start");
  if (pstrJson == nullptr || pdwError == nullptr) {
    log.Write(TOOLLOG_ERROR, u"Invalid parameter.");
    return false;
  }
  *pdwError = 1;
  pstrJson->clear();
  return true;
}

// Reached only when the step succeeded; it always returns true so that callers can return its
// result directly.
bool EndStep(CToolLog& log, DWORD* pdwError) {
  *pdwError = 0;
  log.Write(TOOLLOG_PROGRESS, u"End");
  return true;
}

}  // namespace

bool GetGlobalDeviceJsonFromORVServer(std::string* pstrJson, DWORD* pdwError) {
  CToolLog log(u"GetGlobalDeviceJsonFromORVServer");
  if (!StartStep(log, pstrJson, pdwError)) return false;
  // A zero filter asks for the whole catalogue.
  const DC_DEVICE_FILTER filter{};
  DeviceList list;
  // A null list counts as a failure even when the call reports success; a library code of 0 is
  // then raised to 1 so the failure shows.
  if (!GetGlobalDevicesByName(list.out(), &filter, pdwError) || list.get() == nullptr) {
    log.Write(TOOLLOG_ERROR, u"GetGlobalDevicesByName failed.");
    if (*pdwError == 0) *pdwError = 1;
    return false;
  }
  *pdwError = 1;
  log.Write(TOOLLOG_PROGRESS, u"TotalDeviceCount = %lu",
            static_cast<unsigned long>(list.get()->dwTotalCount));
  const std::vector<DC_GLOBAL_DEVICE_INFO>& vtDevices = list.get()->vtDevices;
  // The builder cannot fail here; a failure can come only from MakeListText itself.
  if (!MakeListText(log, vtDevices.size(), pstrJson, [&](std::string* pstrText) {
        *pstrText = DeviceArrayJson(vtDevices);
        return true;
      }))
    return false;
  return EndStep(log, pdwError);
}

bool GetGlobalCustAppJsonFromORVServer(std::string* pstrJson, DWORD* pdwError) {
  CToolLog log(u"GetGlobalCustAppJsonFromORVServer");
  if (!StartStep(log, pstrJson, pdwError)) return false;
  std::vector<CUSTOMIZED_APPLICATION> vtApps;
  // A failed read is only logged: the vector is emptied and the step goes on with zero
  // applications.
  if (!DBGetGlobalCustomAppCtrlData(&vtApps, pdwError)) {
    // The run goes on without the custom applications.
    log.Write(TOOLLOG_ERROR, u"GetGlobalCustomAppCtrlData failed Error(%lu)",
              static_cast<unsigned long>(*pdwError));
    vtApps.clear();
  }
  *pdwError = 1;
  log.Write(TOOLLOG_PROGRESS, u"CustomApps Count = %d", static_cast<int>(vtApps.size()));
  // The builder fails only when a signature cannot be enciphered, and then the whole step fails.
  if (!MakeListText(log, vtApps.size(), pstrJson, [&](std::string* pstrText) {
        if (CustomAppArrayJson(vtApps, pstrText)) return true;
        log.Write(TOOLLOG_ERROR, u"Encryption failed, Exit.");
        return false;
      }))
    return false;
  return EndStep(log, pdwError);
}

bool GetDlpCustAppJsonFromORVServer(std::string* pstrJson, DWORD* pdwError) {
  CToolLog log(u"GetDlpCustAppJsonFromORVServer");
  if (!StartStep(log, pstrJson, pdwError)) return false;
  DlpAppList list;
  DWORD dwRead = 1;
  // A separate code is used so that the library's result never reaches *pdwError.
  const bool bRead = DBDlpGetAdmnSettData(list.request(), list.out(), &dwRead);
  // A failed read, a code of 11 or a null list ends the step as a success, with an empty text and
  // code 0.
  if (!bRead || dwRead == 11 || list.get() == nullptr) {
    // Without a readable list (or without entries) nothing is exported.
    log.Write(TOOLLOG_ERROR, u"DBDlpGetAdmnSettData Failed (Error = %lu).",
              static_cast<unsigned long>(dwRead));
    return EndStep(log, pdwError);
  }
  log.Write(TOOLLOG_PROGRESS, u"CustApp Count = %d", static_cast<int>(list.get()->size()));
  // The list object still owns the data here, so it is released after the text is built.
  if (!MakeListText(log, list.get()->size(), pstrJson, [&](std::string* pstrText) {
        *pstrText = DlpCustAppArrayJson(*list.get());
        return true;
      }))
    return false;
  return EndStep(log, pdwError);
}
