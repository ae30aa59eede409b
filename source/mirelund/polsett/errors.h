// Error codes of the settings sections and global catalogues beyond those
// of the database core (internal/internal.h).
#ifndef MIRELUND_POLSETT_ERRORS_H
#define MIRELUND_POLSETT_ERRORS_H

#include "internal/internal.h"

// TRUE with this code: nothing new was added (an existing entry updated).
#define ERR_MIRELUND_UPDATED_EXISTING 14
// An export file without a version, or with one the import refuses.
#define ERR_MIRELUND_EXPORT_VERSION 16
// A USB device name that the device catalogue has already.
#define ERR_MIRELUND_USB_NAME_TAKEN 17

#endif
