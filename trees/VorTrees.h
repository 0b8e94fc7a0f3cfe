// VorTrees.h: the index trees' share of the ordered start-up.
//
// VorTreesStaticInit builds the member records of the node classes of this
// layer (the inner node, the ID index, the ID list, the ID-swizzled index)
// when they are missing, and fills the seam through which keys test the
// entries of index nodes (query/VorKeyNodeSeams.h) with the collection's
// getEntryValue and getObject. VorTreesStaticExit empties the seam and
// forgets the records, which stay in the list of member records until the
// environment's clean-up deletes them; the next start-up builds new ones.
// The node
// classes' metaclasses are rows of the start-up's registration list
// (Source/Linux/Alone/LinuxClasses.cpp).
#ifndef VOR_TREES_VORTREES_H
#define VOR_TREES_VORTREES_H

void VorTreesStaticInit();
void VorTreesStaticExit();

#endif  // VOR_TREES_VORTREES_H
