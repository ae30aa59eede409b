/*
 * Builds the device catalogue of the device-control tests out of plain records and hands it to
 * SetGlobalDevCategoryAndDevTypes. DevType and DevCategory each fill one record, DeviceCatalogue
 * assembles three categories from them, and RegisterDeviceCatalogue passes that vector on.
 */
#include "device_catalogue_data.h"

#include <utility>

#include "polsett/polsett.h"

namespace control_test {

DC_DEVICE_TYPE DevType(BYTE byId, DWORD dwPermissions, DWORD dwValid) {
  DC_DEVICE_TYPE type;
  type.DevTypeId = byId;
  type.Permissions = dwPermissions;
  type.ValidPermissions = dwValid;
  return type;
}

DC_DEVICE_CATEGORY DevCategory(BYTE byId, BYTE byStatus, std::vector<DC_DEVICE_TYPE> vtTypes) {
  DC_DEVICE_CATEGORY category;
  category.CategoryId = byId;
  category.CategoryStatus = byStatus;
  category.vtDevTypes = std::move(vtTypes);
  return category;
}

std::vector<DC_DEVICE_CATEGORY> DeviceCatalogue() {
  return {DevCategory(1, 0, {DevType(3, 0, 30), DevType(5, 0, 50), DevType(14, 0, 140)}),
          DevCategory(2, 0, {DevType(18, 0, 180)}), DevCategory(3, 0, {DevType(1, 0, 10)})};
}

bool RegisterDeviceCatalogue() {
  const std::vector<DC_DEVICE_CATEGORY> vtCatalogue = DeviceCatalogue();
  // The error starts at 99, so success also requires the export to have set it to zero.
  DWORD dwError = 99;
  return SetGlobalDevCategoryAndDevTypes(&vtCatalogue, &dwError) && dwError == 0;
}

}  // namespace control_test
