// VorBenchTimer.h: VorBenchTimer, the wall-clock span of one timed piece of
// a benchmark (steady clock, from its making).
#ifndef VOR_BENCH_VORBENCHTIMER_H
#define VOR_BENCH_VORBENCHTIMER_H

#include <chrono>

class VorBenchTimer {
 public:
  VorBenchTimer() : fStart(std::chrono::steady_clock::now()) {}
  double seconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - fStart).count();
  }

 private:
  std::chrono::steady_clock::time_point fStart;
};

#endif  // VOR_BENCH_VORBENCHTIMER_H
