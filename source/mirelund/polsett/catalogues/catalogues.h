// The face of polsett's global catalogues for the units above polsett: no
// exports (those are polsett/polsett.h's), the custom applications on a
// caller's connection (customapp.h) and the column tables and statements
// of that catalogue (customapp_columns.h), as the settings import uses
// them.
#ifndef MIRELUND_POLSETT_CATALOGUES_FACE_H
#define MIRELUND_POLSETT_CATALOGUES_FACE_H

#include "polsett/catalogues/customapp.h"
#include "polsett/catalogues/customapp_columns.h"

#endif
