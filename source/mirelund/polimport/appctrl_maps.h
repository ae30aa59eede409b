// The application-control ids of files written before release 5.3, and the
// ids the catalogue gave the same categories, sub-categories and
// applications from then on. Each map is indexed by the old id.
#ifndef MIRELUND_POLIMPORT_APPCTRL_MAPS_H
#define MIRELUND_POLIMPORT_APPCTRL_MAPS_H

#include <platform/types.h>

#include <cstddef>
#include <cstdint>

namespace appctrl_ids {

constexpr size_t kCategoryCount = 16;      // old ids 0 to 15
constexpr size_t kSubCategoryCount = 329;  // old ids 0 to 328
constexpr size_t kApplicationCount = 638;  // old ids 0 to 637

// The current id of an old one into *pwNew; false, *pwNew untouched, for
// an old id the map has no entry for (a negative one or one past its end).
// A new application id of 0: the application no longer exists (old ids 0
// and 636).
bool NewCategoryId(int64_t llOldId, WORD* pwNew);
bool NewSubCategoryId(int64_t llOldId, WORD* pwNew);
bool NewApplicationId(int64_t llOldId, WORD* pwNew);

}  // namespace appctrl_ids

#endif
