// The face of polsett's firewall section for the units above polsett (the
// settings export and import): no exports, the firewall rule lists of
// "rizuvu.db" and of export files (firewall_lists.h).
#ifndef MIRELUND_POLSETT_FIREWALL_FACE_H
#define MIRELUND_POLSETT_FIREWALL_FACE_H

#include "polsett/firewall/firewall_lists.h"

#endif
