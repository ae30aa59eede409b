// "idsIpsSettings": the intrusion switches and the port-scan and DDoS
// detectors with their address and port exclusions.
#include "lodestow_policy/sections.h"
#include "lodestow_policy/sectionframe.h"

namespace {

// The SECTION_FRAME literals name the builder, the section key "idsIpsSettings" and the texts
// logged around the write; the numeric entries are passed as they stand.
const SECTION_FRAME kFrame = {u"GetIdsIpsSettingInJson",
                              "idsIpsSettings",
                              3,
                              u"NULL == pIdsIpsSetting.",
                              u"Creating Json of IDS IPS Settings.",
                              u"After creating Json of IDS IPS Settings.",
                              TOOLLOG_ERROR};

// The keys of one detector object; both detectors share its shape.
struct DetectorKeys {
  // The key of the detector's own object; the next three are its level, duration and attack-count
  // keys, written in that order by WriteDetector.
  const char* pszObject;
  const char* pszLevel;
  const char* pszDuration;
  const char* pszAttackCount;
};

// The port-scan and DDoS detectors use the same layout under different four-letter key sets.
const DetectorKeys kPortScanKeys = {"psset", "pslvl", "psdur", "psatc"};
const DetectorKeys kDDoSKeys = {"dset", "dlvl", "ddur", "datc"};

// Both arrays are always written, so a detector without exclusions still carries "exips": [] and
// "expts": [].
void WriteExclusions(CJsonOut& out, const std::vector<IDSIPS_EXCLUSION_IP>& vtIPs,
                     const std::vector<IDSIPS_EXCLUSION_PORT>& vtPorts) {
  out.BeginArray("exips");
  for (const IDSIPS_EXCLUSION_IP& ip : vtIPs) {
    out.BeginObject();
    out.Number("extp", ip.ExclusionType);
    out.Text("ipst", ip.IPAddressStart);
    out.Text("ipen", ip.IPAddressEnd);
    out.Number("iptp", ip.IPAddressType);
    out.EndObject();
  }
  out.EndArray();
  out.BeginArray("expts");
  for (const IDSIPS_EXCLUSION_PORT& port : vtPorts) {
    out.BeginObject();
    // Port entries write the port type before the exclusion type, whereas address entries start
    // with the exclusion type.
    out.Number("exptp", port.ExclPortType);
    out.Number("extp", port.ExclusionType);
    out.Number("ptst", port.ExclPortStart);
    out.Number("pten", port.ExclPortEnd);
    out.EndObject();
  }
  out.EndArray();
}

// A template so either detector record fits, as long as it has vtExclusionIP and vtExclusionPort.
// Level, duration and count are passed separately because their member names differ between the
// two records.
template <typename Detector>
void WriteDetector(CJsonOut& out, const DetectorKeys& keys, BYTE byLevel, const Detector& detector,
                   DWORD dwDuration, DWORD dwAttackCount) {
  out.BeginObject(keys.pszObject);
  out.Number(keys.pszLevel, byLevel);
  out.Number(keys.pszDuration, dwDuration);
  out.Number(keys.pszAttackCount, dwAttackCount);
  WriteExclusions(out, detector.vtExclusionIP, detector.vtExclusionPort);
  out.EndObject();
}

// Dereferences both detector pointers, so the caller must check them first. The seven switches
// come first, then the port-scan object, then the DDoS object.
void WriteSettings(CJsonOut& out, const IDSIPS_SETTINGS& ids) {
  const IDSIPS_PORTSCAN_SETTINGS& portScan = *ids.pPortScanSettings;
  const IDSIPS_DDOS_SETTINGS& ddos = *ids.pDDoSSettings;
  out.Number("idpst", ids.IDSIPSStatus);
  out.Number("baip", ids.BlockAttackerIP);
  out.Number("bdur", ids.BlockDuration);
  out.Number("ntfat", ids.NotificationForAttack);
  out.Number("dpsat", ids.DetectPortScanAttack);
  out.Number("ddat", ids.DetectDDoSAttack);
  out.Number("dsys", ids.DisconnectSystem);
  WriteDetector(out, kPortScanKeys, portScan.PortScanLevel, portScan, portScan.PortScanDuration,
                portScan.PortScanAttackCount);
  WriteDetector(out, kDDoSKeys, ddos.DDoSLevel, ddos, ddos.DDoSDuration, ddos.DDoSAttackCount);
}

}  // namespace

bool GetIdsIpsSettingInJson(const IDSIPS_SETTINGS* pIdsIpsSetting, JsonWriter& writer) {
  // A record read for one detector only lacks the other: not exportable.
  const bool bPresent =
      pIdsIpsSetting && pIdsIpsSetting->pPortScanSettings && pIdsIpsSetting->pDDoSSettings;
  // The lambda dereferences pIdsIpsSetting and both detector pointers, so it depends on bPresent
  // having checked them. It always returns true; a failed write is signalled by CJsonWriteError
  // instead.
  return WriteSection(writer, kFrame, bPresent, [&](CJsonOut& out, CToolLog&) {
    WriteSettings(out, *pIdsIpsSetting);
    return true;
  });
}
