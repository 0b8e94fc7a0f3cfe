// VorIndexID.cpp: the case-sensitivity bits of an index ID.
#include "trees/VorIndexID.h"

#include "query/VorKey.h"

void CVorIndexID::setCaseSensitivity(VorCaseSensitivity value) {
  // Only string indexes (type codes 0x80-0xBF: top bits 1 and 0) compare
  // text; every other index keeps bits 14-15 clear.
  const bool stringType = (TypeCode(fID) & 0xC0) == 0x80;
  CVorKeyID id(fID);
  id.setCaseSensitivity(stringType ? value : VorCaseSensitivity(0));
  fID = id.get();
}
