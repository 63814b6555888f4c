// Times TRegExpr.Exec of a pattern over a generated text of N megabytes:
//   regexbench PATTERN MEGABYTES KIND
// KIND "needle": lines of letters with "needle" at the very end;
// "ab": a and b alternating; "abcd": "abcd" repeated; "walk": lines of Cyrillic and Latin letters
// and digits, walked match by match with ExecPos from the end of the last
// match.  Prints the best of three runs in milliseconds, and whether it
// matched; for a search the step limit stopped, "stopped" and its time.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/regexpr/regexpr.h"

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: regexbench PATTERN MEGABYTES needle|ab|abcd|walk\n");
    return 2;
  }
  const std::size_t size = std::strtoul(argv[2], nullptr, 10) << 20;
  const std::string kind = argv[3];
  std::string text;
  text.reserve(size + 8);
  if (kind == "ab") {
    while (text.size() < size) text += "ab";
    text.resize(size);
  } else if (kind == "abcd") {
    while (text.size() < size) text += "abcd";
    text.resize(size);
  } else if (kind == "walk") {
    const std::string line = "строка текста, line of text 0123456789\n";
    while (text.size() + line.size() < size) text += line;
  } else {
    const std::string line = "the quick brown fox jumps over the lazy dog 0123456789\n";
    while (text.size() + line.size() < size) text += line;
    text += "needle";
  }
  TOwned<TRegExpr> r = MakeOwned<TRegExpr>();
  r->SetExpression(argv[1]);
  double best = 1e18;
  bool found = false;
  for (int i = 0; i < 3; ++i) {
    const auto start = std::chrono::steady_clock::now();
    try {
      if (kind == "walk") {
        r->SetInputString(text);
        found = r->ExecPos(1);
        for (bool more = found; more;) more = r->ExecPos(r->MatchPos(0) + r->MatchLen(0));
      } else {
        found = r->Exec(text);
      }
    } catch (const RaisedException& e) {
      const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
      if (r->LastError() == reeMatchLimit && e.Object()->Message().find("limit of") != std::string::npos) {
        std::printf("stopped %.2f\n", ms);
        return 0;
      }
      std::printf("error %s\n", e.Object()->Message().c_str());
      return 1;
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (ms < best) best = ms;
  }
  std::printf("%.2f %d\n", best, found ? 1 : 0);
  return 0;
}
