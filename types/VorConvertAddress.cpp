// VorConvertAddress.cpp: conversion into the pointer destinations.
//
// Rules of the pair matrix's family a for Pointer, StringPtr and UnicodePtr.
// The destination word receives an address and nothing is copied, narrowed
// or widened, so the address refers to the source's own bytes whatever
// their width:
//   numbers, Boolean (Pointer only)   the address of the source value
//   Pointer, StringPtr, UnicodePtr    the pointer the source holds
//   String, Unicode                   the address of the source text
//   NativeString                      the address of its first character
// A null source address hands out a null pointer. Blob sources hand out
// their loaded bytes through the blobPairs seam (types/VorConvertSeams.h).
// The address stays valid as long as its source does.
#include "text/VorString.h"
#include "types/VorConvertInternal.h"

VorConvertStatus VorConvertToAddress(const VorConvertRequest& request) {
  const void* source = request.source;
  if (VorIsBlobType(request.sourceType)) {
    VorConvertRule blobPairs = VorGetConvertSeams().blobPairs;
    return blobPairs == nullptr ? kVorConvertNotHandled : blobPairs(request);
  }
  const void* address = source;
  if (source != nullptr) {
    switch (request.sourceType) {
      case kVorPointerType:
      case kVorStringPtrType:
      case kVorUnicodePtrType: address = VorLoad<const void*>(source); break;
      case kVorNativeStringType:
        address = static_cast<const char*>(*static_cast<const CVorString*>(source));
        break;
      default: break;  // the value or the text itself
    }
  }
  VorStore(request.destination, address);
  return kVorConvertDone;
}
