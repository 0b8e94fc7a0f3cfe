/*
 * Orders GUIDs by their first differing field, and lets a null text reset one.
 */
#include "types/VorGuid.h"

void EVorGuid::get(char* /*buffer*/) const {}

void EVorGuid::set(const char* text) {
  if (text == nullptr) *this = EVorGuid();
}

namespace {

template <class T>
int Order(T a, T b) {
  // Compared rather than subtracted, because an unsigned difference wraps: 0 against 0xFFFFFFFF
  // must give -1.
  return a < b ? -1 : (a > b ? 1 : 0);
}

}  // namespace

int EVorGuid::dceGuidCompare(const EVorGuid& a, const EVorGuid& b) {
  if (int c = Order(a.Data1, b.Data1)) return c;
  if (int c = Order(a.Data2, b.Data2)) return c;
  if (int c = Order(a.Data3, b.Data3)) return c;
  for (int i = 0; i < 8; ++i) {
    if (int c = Order(a.Data4[i], b.Data4[i])) return c;
  }
  return 0;
}
