/*
 * Fills in the description of a file layout and ranks two layouts by their version numbers.
 */
#include "runtime/VorFormat.h"

// Copied at construction, so a later change leaves existing formats as they are.
bool CVorFormat::FUseFruitCount = false;

CVorFormat::CVorFormat(VorULong userFormat, VorULong formatVersion, bool objectsHaveVersion,
                       bool setsHaveElementClass, bool setsHaveOrder, bool setsHaveNodeClass,
                       VorULong classEntriesPerNode, VorUShort indexesPerClass,
                       VorLong markSize, VorLong idSize, VorLong tagSize)
    : fUserFormat(userFormat),
      fFormatVersion(formatVersion),
      fUseFruitCount(FUseFruitCount),
      fSetsHaveElementClass(setsHaveElementClass),
      fSetsHaveOrder(setsHaveOrder),
      fSetsHaveNodeClass(setsHaveNodeClass),
      fObjectsHaveVersion(objectsHaveVersion),
      fClassEntriesPerNode(classEntriesPerNode),
      fIndexesPerClass(indexesPerClass),
      fTagsPerOrder(4),
      fMarkSize(markSize),
      fIDSize(idSize),
      fTagSize(tagSize),
      fEntriesPerNode(32),
      fHeaderLength(256),
      fTagMap(nullptr) {}

VorLong CVorFormat::compareClasses(CVorFormat* other) const {
  // One greater number is enough, even when the other is smaller: (0x600, 1) against (0x5FF, 2)
  // gives 6, and so does the reverse.
  if (fFormatVersion > other->fFormatVersion || fUserFormat > other->fUserFormat) return 6;
  if (fFormatVersion == other->fFormatVersion && fUserFormat == other->fUserFormat) return 2;
  // Neither number is greater here and at least one is smaller.
  return 1;
}

VorLong CVorFormat::compareIndices(CVorFormat* /*other*/) const { return 2; }
