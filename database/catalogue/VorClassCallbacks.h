// VorClassCallbacks.h: the start-up steps that install the per-class
// callbacks of the catalogue's walks defined outside the node's own file.
//
// The catalogue's callback pointers (database/catalogue/VorClass.h) are each set by
// the file that defines the function; these are the steps of the object
// counts (SubclassCountObjectsPtr) and of the index use counts
// (SubclassRecalcIndexUseCountsPtr) and of the add destinations
// (SubclassSetAddDestinationPtr), called from step 5 of the ordered
// start-up after VorClassStaticInit. VorClassStaticExit puts every pointer
// back to null.
#ifndef VOR_DATABASE_CATALOGUE_VORCLASSCALLBACKS_H
#define VOR_DATABASE_CATALOGUE_VORCLASSCALLBACKS_H

void VorObjectCountsStaticInit();
void VorIndexUseCountsStaticInit();
void VorAddDestinationsStaticInit();
// The index upkeep's callbacks (ClassUpdateIndicesPtr,
// SubclassUpdateIndicesPtr), from step 5 with the others.
void VorIndexUpkeepStaticInit();
// The search's callbacks (ClassFindObjectPtr, LinearSearchPtr,
// ClassGetDenominatorPtr) and the database seams of finding objects and of
// index tags (findObject, isTagKey), from step 12 after the database's own
// seams; the exit empties both.
void VorFindObjectStaticInit();
void VorFindObjectStaticExit();
// The index iterator's class step (FindIndexFuncPtr) and the database seam
// of iterators (getIterator), from step 12 after finding objects; the exit
// empties both.
void VorExtentIteratorsStaticInit();
void VorExtentIteratorsStaticExit();

#endif  // VOR_DATABASE_CATALOGUE_VORCLASSCALLBACKS_H
