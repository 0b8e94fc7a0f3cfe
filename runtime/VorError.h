// VorError.h: the engine's one way to fail fatally, and the first error of
// a clean-up that must finish.
//
// A failing operation prints its message on standard output with the format
// "%s\n" and throws the int -3. Callers that must restore state catch
// VorCode (the same type as int) and rethrow.
//
// A destructor through which an error may pass is noexcept(false), and it
// never throws while another error is already passing (the process would
// end): it runs every step of its clean-up through a CVorFirstError and
// passes on the first failure only when no other error is unwinding.
#ifndef VOR_RUNTIME_VORERROR_H
#define VOR_RUNTIME_VORERROR_H

#include <exception>

#include "runtime/VorTypes.h"

constexpr VorCode kVorFatalError = -3;

// Prints `message` followed by a newline on stdout and throws kVorFatalError.
[[noreturn]] void VorFail(const char* message);

// Runs clean-up steps, each whatever the ones before did, and keeps the
// first error one of them threw.
class CVorFirstError {
 public:
  template <class Step>
  void run(Step&& step) {
    try {
      step();
    } catch (...) {
      if (!fError) fError = std::current_exception();
    }
  }
  // Throws the kept error again, unless another error is passing through
  // the caller (a destructor run by unwinding), which then goes on alone.
  void rethrowUnlessUnwinding() const {
    if (fError && std::uncaught_exceptions() == 0) std::rethrow_exception(fError);
  }

 private:
  std::exception_ptr fError;
};

#endif  // VOR_RUNTIME_VORERROR_H
