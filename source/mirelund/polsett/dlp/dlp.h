// The face of polsett's DLP sections for the units above polsett: no
// exports (those are polsett/polsett.h's), the DLP global lists of a policy
// export file brought in by the policy import (dlp_global_import.h).
#ifndef MIRELUND_POLSETT_DLP_FACE_H
#define MIRELUND_POLSETT_DLP_FACE_H

#include "polsett/dlp/dlp_global_import.h"

#endif
