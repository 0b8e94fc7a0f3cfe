// Sort orders in the converter: an order from one tag, and the first tag of
// an order, as the start-up installs them.
#include "objects/VorOrderConvert.h"

#include <gtest/gtest.h>

#include "objects/VorOrder.h"
#include "types/VorType.h"

namespace {

TEST(VorOrderConvert, AnOrderFromALongHoldsThatTagOnly) {
  EXPECT_EQ(VorGetConvertSeams().orderPairs, &VorOrderPairs);
  CVorOrder order;
  order.addTag(0x11111111u);
  order.addTag(0x22222222u);
  VorLong tag = VorLong(kVorIDTag);
  EXPECT_TRUE(CVorType::Convert(kVorLongType, &tag, kVorOrderType, &order));
  EXPECT_EQ(order.getCount(), 1);
  EXPECT_EQ(order.getTag(0), kVorIDTag);
  // A full order as well: the old tags go first.
  for (VorTag t : {1u, 2u, 3u}) order.addTag(t);
  tag = 0x5AC00042;
  EXPECT_TRUE(CVorType::Convert(kVorLongType, &tag, kVorOrderType, &order));
  EXPECT_EQ(order.getCount(), 1);
  EXPECT_EQ(order.getTag(0), 0x5AC00042u);
}

TEST(VorOrderConvert, ALongFromAnOrderIsItsFirstTag) {
  CVorOrder order;
  VorLong tag = 7;
  EXPECT_TRUE(CVorType::Convert(kVorOrderType, &order, kVorLongType, &tag));
  EXPECT_EQ(VorTag(tag), kVorNullTag);
  order.addTag(kVorIDTag);
  order.addTag(0x5AC00001u);
  EXPECT_TRUE(CVorType::Convert(kVorOrderType, &order, kVorLongType, &tag));
  EXPECT_EQ(VorTag(tag), kVorIDTag);
  // Only Long: Short from an order is not handled.
  VorShort small = 3;
  EXPECT_FALSE(CVorType::Convert(kVorOrderType, &order, kVorShortType, &small));
  EXPECT_EQ(small, 3);
}

}  // namespace
