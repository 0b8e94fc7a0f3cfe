// VorError.h: the engine's one way to fail fatally.
//
// A failing operation prints its message on standard output with the format
// "%s\n" and throws the int -3. Callers that must restore state catch
// VorCode (the same type as int) and rethrow.
#ifndef VOR_RUNTIME_VORERROR_H
#define VOR_RUNTIME_VORERROR_H

#include "runtime/VorTypes.h"

constexpr VorCode kVorFatalError = -3;

// Prints `message` followed by a newline on stdout and throws kVorFatalError.
[[noreturn]] void VorFail(const char* message);

#endif  // VOR_RUNTIME_VORERROR_H
