// Timing and keys shared by the DBF benchmark programs, so that each library
// is timed and fed the same way.  Results are "name<TAB>seconds" lines.
#pragma once

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>

inline double SecondsOf(const std::function<void()>& AWork) {
  const auto start = std::chrono::steady_clock::now();
  AWork();
  const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
  return took.count();
}

inline void Report(const char* AName, const std::function<void()>& AWork) {
  std::printf("%s\t%.3f\n", AName, SecondsOf(AWork));
  std::fflush(stdout);
}

// Keys in no order: a fixed shuffle of the record numbers.
inline std::string NameOf(int AIndex) {
  char text[24];
  std::snprintf(text, sizeof text, "N%010u", static_cast<unsigned>(AIndex) * 2654435761u);
  return text;
}
