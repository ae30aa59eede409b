// Initial P-array and S-boxes of the Blowfish key schedule.
#ifndef COMMON_BLOWFISH_TABLES_H
#define COMMON_BLOWFISH_TABLES_H

#include <cstdint>

extern const uint32_t kBlowfishInitialP[18];
extern const uint32_t kBlowfishInitialS[4][256];

#endif
