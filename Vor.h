// Vor.h: the headers an application uses, in one include.
//
// Installed as <vor/Vor.h>. It brings in what a program needs to describe
// its persistent classes, keep their objects in database files and find
// them again; the README's "What an application uses" lists the classes
// and calls these headers declare. Every other installed header belongs to
// the engine's own working: an application does not need it, and its
// declarations may change without notice to applications.
//
// Each header included here stands on its own and may be included alone
// (as <vor/database/VorDatabase.h>, ...).
#ifndef VOR_VOR_H
#define VOR_VOR_H

// Fixed-width numbers, counted references, the memory budget, the
// environment (notifications, the block cache's size).
#include "runtime/VorEnvironment.h"
#include "runtime/VorRecyclable.h"
#include "runtime/VorSwizzler.h"
#include "runtime/VorTypes.h"

// Text buffers for paths and names.
#include "text/VorString.h"
#include "text/VorUnicode.h"

// Persistent classes: the base, the metaclass, members and their offsets,
// references between objects, indexes, orders and selections.
#include "objects/VorFieldOffset.h"
#include "objects/VorIDSwizzler.h"
#include "objects/VorIDSwizzlerMember.h"
#include "objects/VorIndex.h"
#include "objects/VorMetaClass.h"
#include "objects/VorOrder.h"
#include "objects/VorPersist.h"
#include "objects/VorRecordMember.h"
#include "objects/VorSelect.h"
#include "objects/VorStringMember.h"
#include "objects/VorTypeMember.h"

// Keys: by ID, by a scalar value, by text (exact, ignoring case, wildcard
// patterns), and their AND and OR combinations.
#include "query/VorAndKey.h"
#include "query/VorIDKey.h"
#include "query/VorOrKey.h"
#include "query/VorStringKey.h"
#include "query/VorTypedKey.h"
#include "query/VorWildKey.h"

// Iterators over selections.
#include "trees/VorIterator.h"

// Long strings, sets, queries and free-standing blobs.
#include "values/blobs/VorBlobObject.h"
#include "values/blobs/VorBlobString.h"
#include "values/blobs/VorBlobStringMember.h"
#include "values/queries/VorQuery.h"
#include "values/sets/VorSetMember.h"
#include "values/sets/VorSetObject.h"

// The database and its file.
#include "database/VorDatabase.h"

#endif  // VOR_VOR_H
