// VorOrderConvert.cpp: sort orders in the converter.
#include "objects/VorOrderConvert.h"

#include <cstring>

#include "objects/VorOrder.h"

// Converts between an order and a single tag, copying the tag bytewise; the destination type alone
// picks the direction, so any destination other than an order must have an order as its source.
VorConvertStatus VorOrderPairs(const VorConvertRequest& request) {
  if (request.destinationType == kVorOrderType) {
    VorTag tag;
    std::memcpy(&tag, request.source, sizeof tag);
    CVorOrder* order = static_cast<CVorOrder*>(request.destination);
    *order = CVorOrder();
    order->addTag(tag);
    return kVorConvertDone;
  }
  VorTag first = static_cast<const CVorOrder*>(request.source)->getTag(0);
  std::memcpy(request.destination, &first, sizeof first);
  return kVorConvertDone;
}
