// Times GetJSON of a file, a walk that reads every value of the result
// (parsed containers make their items' objects when first read), and AsJSON,
// best of a few runs.
//   jsonbench FILE [RUNS]
// Prints "parse", "walk" and "write", each with its seconds.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "bindings/documents/jsonfloat.h"

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: jsonbench FILE [RUNS]\n");
    return 2;
  }
  const int runs = argc > 2 ? std::stoi(argv[2]) : 5;
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  RegisterJSONFloatClass();
  using clock = std::chrono::steady_clock;
  double parse = 1e9;
  double write = 1e9;
  double walk = 1e9;
  std::size_t written = 0;
  for (int i = 0; i < runs; ++i) {
    auto start = clock::now();
    TOwned<TJSONData> data(GetJSON(text));
    parse = std::min(parse, std::chrono::duration<double>(clock::now() - start).count());
    start = clock::now();
    written = data->AsJSON().size();
    write = std::min(write, std::chrono::duration<double>(clock::now() - start).count());
    start = clock::now();
    std::vector<const TJSONData*> pending{data.get()};
    std::size_t values = 0;
    while (!pending.empty()) {
      const TJSONData* value = pending.back();
      pending.pop_back();
      ++values;
      for (Integer j = 0; j < value->Count(); ++j) pending.push_back(value->Items(j));
    }
    walk = std::min(walk, std::chrono::duration<double>(clock::now() - start).count());
    if (values == 0) return 1;
  }
  std::printf("parse\t%.3f\nwalk\t%.3f\nwrite\t%.3f\nbytes\t%zu\n", parse, walk, write, written);
  return 0;
}
