// The face of the renderers of the policy settings XML view for its entry
// above polsett: no exports, the section renderers (xml_renderers.h) and
// the element writer they share (xml_elements.h).
#ifndef MIRELUND_POLSETT_XMLVIEW_FACE_H
#define MIRELUND_POLSETT_XMLVIEW_FACE_H

#include "polsett/xmlview/xml_elements.h"
#include "polsett/xmlview/xml_renderers.h"

#endif
