// The settings export and import: the records that cross the library
// boundary are the policies' and the settings' own.
#ifndef MIRELUND_ACPOLSET_RECORDS_H
#define MIRELUND_ACPOLSET_RECORDS_H

#include "grppol/records.h"
#include "polsett/records.h"

#endif
