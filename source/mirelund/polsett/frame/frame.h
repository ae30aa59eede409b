// The face of polsett's section frame for the units above polsett (the
// settings export and import): no exports, the services they take from the
// frame, each a header of its own: the blob text form of the catalogue
// fields (blob_text.h), the section call and its rows and tables
// (section_call.h), and the column tables by stored table that an import
// checks a file's values against (stored_tables.h).
#ifndef MIRELUND_POLSETT_FRAME_FACE_H
#define MIRELUND_POLSETT_FRAME_FACE_H

#include "polsett/frame/blob_text.h"
#include "polsett/frame/section_call.h"
#include "polsett/frame/stored_tables.h"

#endif
