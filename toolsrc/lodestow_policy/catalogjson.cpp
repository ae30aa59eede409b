/*
 * Builds the JSON texts of the catalogue files: each function writes into a fresh JsonText through
 * a JsonWriter wrapped by CJsonOut and copies it out by its size. Devices map their fields
 * directly, with DeviceAddedAs converting the stored added-as value. A custom application of type
 * 2 with signatures gets its first signature rendered by SignatureText, enciphered with
 * EncryptData and written as "fc". That signature text is made from two raw byte blocks read at
 * fixed offsets, little-endian. DLP white-list entries give only their first application id.
 */
#include "lodestow_policy/catalogjson.h"

#include "lodestow_policy/jsonfields.h"
#include "lodestow_policy/toolcipher.h"

namespace {

// Little-endian fields of the stored blocks.
DWORD U32At(const BYTE* p) {
  // Byte 0 is the lowest: 01 02 00 00 reads as 0x0201, 513.
  return DWORD(p[0]) | DWORD(p[1]) << 8 | DWORD(p[2]) << 16 | DWORD(p[3]) << 24;
}
// Two bytes, low first: 29 00 gives 41.
WORD U16At(const BYTE* p) { return WORD(p[0] | p[1] << 8); }

void WriteSignatureBlock(CJsonOut& out, JsonWriter& writer, const BYTE* pSig) {
  out.BeginObject("sig");
  out.Key("aptyp");
  // The signature block's layout: four 32-bit values at offsets 0 to 16, the 16 "cfc" bytes at 20
  // to 35, the type byte at 36 and a 16-bit value at 41.
  writer.Uint(pSig[36]);
  out.BeginArray("cfc");
  for (int i = 0; i < 16; ++i) writer.Uint(pSig[20 + i]);
  out.EndArray();
  // Keys are written in the table's alphabetical order, not in the order of their offsets.
  const struct {
    const char* pszKey;
    unsigned nValue;
  } numbers[] = {{"echsm", U32At(pSig + 12)}, {"fsz", U32At(pSig)},
                 {"ft", U16At(pSig + 41)},    {"mchsm", U32At(pSig + 8)},
                 {"tbchsm", U32At(pSig + 16)}, {"tchsm", U32At(pSig + 4)}};
  for (const auto& number : numbers) {
    out.Key(number.pszKey);
    writer.Uint(number.nValue);
  }
  out.EndObject();
}

void WriteVersionBlock(CJsonOut& out, const BYTE* pVer) {
  out.BeginObject("ver");
  // The offsets assume two bytes per character: a name of 50 ends at 100, and a version of 30 at
  // 160.
  out.Wide("bnm", pVer, 50);
  out.Wide("bver", pVer + 100, 30);
  out.Wide("cnm", pVer + 160, 50);
  out.EndObject();
}

void WriteDevice(CJsonOut& out, const DC_GLOBAL_DEVICE_INFO& device) {
  out.BeginObject();
  out.IdText("deviceid", device.DeviceId);
  out.Text("dvsrno", device.SerialNo);
  out.Text("dvguid", device.DevGuid);
  out.Text("dvnm", device.DeviceName);
  out.Text("mnfctr", device.VendorName);
  out.Number("dvst", device.AuthenticationStatus);
  out.Number("dvty", device.DevTypeId);
  out.Text("desc", device.Description);
  // Vendor and product ids are cast to int before IdText writes them.
  out.IdText("vndrid", static_cast<int>(device.VendorId));
  out.IdText("prdtid", static_cast<int>(device.ProductId));
  out.Text("prdtnm", device.ProductName);
  out.Text("mdlnm", device.ModelName);
  out.Number("dvadas", DeviceAddedAs(device));
  out.Text("cmpnm", device.ComputerName);
  out.Text("cmpguid", device.ComputerGuid);
  out.Number("encrty", device.EncryptionType);
  // "apppm" is written as 0 for every device.
  out.Number("apppm", 0);
  out.EndObject();
}

// "fc" of an application of type 2 with signatures: its first signature,
// enciphered; false when it cannot be enciphered.
bool WriteSignature(CJsonOut& out, const CUSTOMIZED_APPLICATION& app) {
  // Any other type, or no signatures, writes no "fc" and succeeds; an empty cipher text also omits
  // the key.
  if (app.dwAppType != 2 || app.vtSignatures.empty()) return true;
  std::string strCipher;
  if (!EncryptData(SignatureText(app.vtSignatures.front()).c_str(), &strCipher)) return false;
  if (!strCipher.empty()) out.Text("fc", strCipher);
  return true;
}

}  // namespace

DWORD DeviceAddedAs(const DC_GLOBAL_DEVICE_INFO& device) {
  switch (device.AddedAs) {
    // Stored 0 becomes 2; 3 and 4 keep their values; 1 or 5 with an empty computer name or GUID
    // becomes 5 and otherwise 1, so 5 with both present gives 1.
    case 0: return 2;
    case 3: return 3;
    case 4: return 4;
    case 1:
    case 5: return device.ComputerName[0] == 0 || device.ComputerGuid[0] == 0 ? 5 : 1;
    // Any other stored value is reported as 1.
    default: return 1;
  }
}

std::string DeviceArrayJson(const std::vector<DC_GLOBAL_DEVICE_INFO>& vtDevices) {
  JsonText text;
  JsonWriter writer(text);
  CJsonOut out(writer);
  writer.StartArray();
  for (const DC_GLOBAL_DEVICE_INFO& device : vtDevices) WriteDevice(out, device);
  out.EndArray();
  return std::string(text.GetString(), text.GetSize());
}

std::string SignatureText(const CUSTOM_APP_SIGNATURE& signature) {
  JsonText text;
  JsonWriter writer(text);
  CJsonOut out(writer);
  out.BeginObject();
  out.BeginArray("apsig");
  out.BeginObject();
  WriteSignatureBlock(out, writer, signature.Signature);
  WriteVersionBlock(out, signature.Version);
  out.EndObject();
  out.EndArray();
  out.EndObject();
  return std::string(text.GetString(), text.GetSize());
}

bool CustomAppArrayJson(const std::vector<CUSTOMIZED_APPLICATION>& vtApps, std::string* pstrJson) {
  JsonText text;
  JsonWriter writer(text);
  CJsonOut out(writer);
  writer.StartArray();
  for (const CUSTOMIZED_APPLICATION& app : vtApps) {
    out.BeginObject();
    out.Wide("desc", app.Description, 1025);
    // A failure returns before the assign at the end, so *pstrJson keeps what it held and no
    // partial text escapes.
    if (!WriteSignature(out, app)) return false;
    out.Number("aptyp", app.dwAppType);
    out.IdText("ctid", static_cast<int>(app.CategoryId));
    out.Number("subapp", app.SubCategoryId);
    out.Wide("procnm", app.wszProcessName, 1024);
    out.Wide("nm", app.ApplicationName, 50);
    out.EndObject();
  }
  out.EndArray();
  pstrJson->assign(text.GetString(), text.GetSize());
  return true;
}

std::string DlpCustAppArrayJson(const std::vector<DLP_APP_WHITELIST_ENTRY>& vtEntries) {
  JsonText text;
  JsonWriter writer(text);
  CJsonOut out(writer);
  writer.StartArray();
  for (const DLP_APP_WHITELIST_ENTRY& entry : vtEntries) {
    out.BeginObject();
    // Only the first application id is exported; any further ids are dropped.
    out.Text("apid", entry.vtApplicationId.empty() ? std::string() : entry.vtApplicationId.front());
    out.Text("apnm", entry.ApplicationName);
    out.Text("app", entry.Application);
    out.EndObject();
  }
  out.EndArray();
  return std::string(text.GetString(), text.GetSize());
}
