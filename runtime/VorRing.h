// VorRing.h: the process-wide rings of laborers and of recyclables.
//
// Both are circular lists linked through one `next` pointer of each member,
// reached through a static head. A new member goes right after the head
// and becomes the head itself, so a walk from the head visits the newest
// member first, then the others from the oldest on. Members leave from
// anywhere; the head moves on when the head leaves.
#ifndef VOR_RUNTIME_VORRING_H
#define VOR_RUNTIME_VORRING_H

template <typename T>
void VorRingJoin(T*& head, T* member, T* T::*next) {
  if (head == nullptr) {
    member->*next = member;
  } else {
    member->*next = head->*next;
    head->*next = member;
  }
  head = member;
}

// A member whose link is null (never joined, or left already) is ignored.
template <typename T>
void VorRingLeave(T*& head, T* member, T* T::*next) {
  if (member->*next == member) {
    if (head == member) head = nullptr;
  } else if (member->*next != nullptr) {
    T* before = member->*next;
    while (before->*next != member) before = before->*next;
    before->*next = member->*next;
    if (head == member) head = member->*next;
  }
  member->*next = nullptr;
}

#endif  // VOR_RUNTIME_VORRING_H
