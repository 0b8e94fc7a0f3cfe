// VorSelectVerb.cpp: the constructors of a selection verb.
#include "query/VorSelectVerb.h"

#include "query/VorKey.h"

// Sets up a catalogue walk from separate criteria or from an existing selection. Both constructors
// fill only the value and the selection, and leave the owner list, working key and result to their
// defaults.
CVorSelectVerb::CVorSelectVerb(VorClassID classID, bool deep, CVorKey* key, VorLong value)
    : fValue(value), fSelect(classID, deep, key, static_cast<const CVorOrder*>(nullptr)) {}

CVorSelectVerb::CVorSelectVerb(const CVorSelect* select, VorLong value)
    : fValue(value), fSelect(select != nullptr ? *select : CVorSelect()) {}
