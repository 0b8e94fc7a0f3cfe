// VorNotifyTestSupport.h: VorNotifyHook, the environment's notification
// function replaced for as long as a test needs it.
//
// While a hook lives, the current environment's notifications go to the
// function given, with the cookie given; the function and cookie it
// replaced come back when it ends. The environment must outlive the hook,
// and hooks end in the reverse order of their making.
#ifndef VOR_TESTS_DATABASE_SUPPORT_VORNOTIFYTESTSUPPORT_H
#define VOR_TESTS_DATABASE_SUPPORT_VORNOTIFYTESTSUPPORT_H

#include "runtime/VorEnvironment.h"

class VorNotifyHook {
 public:
  VorNotifyHook(VorNotifyFunc func, void* cookie)
      : fSavedFunc(CVorEnvironment::FEnvironment->getNotifyFunc()),
        fSavedCookie(CVorEnvironment::FEnvironment->getNotifyCookie()) {
    CVorEnvironment::FEnvironment->setNotifyFunc(func);
    CVorEnvironment::FEnvironment->setNotifyCookie(cookie);
  }
  ~VorNotifyHook() {
    CVorEnvironment::FEnvironment->setNotifyFunc(fSavedFunc);
    CVorEnvironment::FEnvironment->setNotifyCookie(fSavedCookie);
  }
  VorNotifyHook(const VorNotifyHook&) = delete;
  VorNotifyHook& operator=(const VorNotifyHook&) = delete;

 private:
  VorNotifyFunc fSavedFunc;
  void* fSavedCookie;
};

#endif  // VOR_TESTS_DATABASE_SUPPORT_VORNOTIFYTESTSUPPORT_H
