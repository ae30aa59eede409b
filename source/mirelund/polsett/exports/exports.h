// The face of polsett's export files for the units above polsett: no
// exports, the services they take from here, each a header of its own: the
// export files of the catalogues and of the settings export (exportfile.h)
// and the comparison of the product versions they carry
// (version_compare.h).
#ifndef MIRELUND_POLSETT_EXPORTS_FACE_H
#define MIRELUND_POLSETT_EXPORTS_FACE_H

#include "polsett/exports/exportfile.h"
#include "polsett/exports/version_compare.h"

#endif
