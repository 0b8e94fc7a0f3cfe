// VorFailure.h: checks of the engine's fatal failures in tests.
//
// A fatal failure prints its message with a newline and throws the int -3.
#ifndef VOR_TESTS_SUPPORT_VORFAILURE_H
#define VOR_TESTS_SUPPORT_VORFAILURE_H

#include <gtest/gtest.h>

#include <functional>
#include <string>

// Runs `body` and answers the message of the fatal failure it ended in
// (without its newline), or "<no failure>", "<other code>" or
// "<other exception>" when it ended otherwise.
inline std::string VorFailureMessage(const std::function<void()>& body) {
  testing::internal::CaptureStdout();
  std::string result;
  try {
    body();
    result = "<no failure>";
  } catch (int code) {
    result = code == -3 ? "" : "<other code>";
  } catch (...) {
    result = "<other exception>";
  }
  std::string printed = testing::internal::GetCapturedStdout();
  if (!result.empty()) return result;
  if (!printed.empty() && printed.back() == '\n') printed.pop_back();
  return printed;
}

// Expects `body` to fail fatally with `message`.
inline void VorExpectFails(const std::function<void()>& body, const std::string& message) {
  EXPECT_EQ(VorFailureMessage(body), message);
}

#endif  // VOR_TESTS_SUPPORT_VORFAILURE_H
