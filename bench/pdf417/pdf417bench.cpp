// Encodes the same PDF417 symbols with our encoder and with libzint, each
// from its text to its module matrix, and prints the best time of several
// runs of each (seconds) with the symbols' mean size:
//   pdf417bench [SYMBOLS [BYTES [RUNS]]]
// Two series: text (words, numbers, punctuation) and binary bytes.
#include <zint.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/pdf417/pdf417.h"

namespace {

std::vector<std::string> MakeInputs(int count, int bytes, bool binary, unsigned seed) {
  std::mt19937 rng(seed);
  const std::string words[] = {"Invoice", "total", "amount", "date", "qty", "EUR", "Lot", "code", "item", "ship"};
  const std::string punct = " ,.:;-/";
  std::vector<std::string> inputs;
  for (int i = 0; i < count; ++i) {
    std::string s;
    while (static_cast<int>(s.size()) < bytes) {
      if (binary) {
        s += static_cast<char>(rng() % 256);
      } else {
        switch (rng() % 3) {
          case 0: s += words[rng() % 10]; break;
          case 1: s += std::to_string(rng() % 100000); break;
          default: s += punct[rng() % punct.size()]; break;
        }
      }
    }
    s.resize(bytes);
    inputs.push_back(s);
  }
  return inputs;
}

template <typename F>
double Best(int runs, F f) {
  double best = 1e9;
  for (int r = 0; r < runs; ++r) {
    const auto start = std::chrono::steady_clock::now();
    f();
    const double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (t < best) best = t;
  }
  return best;
}

void Series(const char* name, const std::vector<std::string>& inputs, int runs) {
  long oursModules = 0;
  long oursRows = 0;
  const double ours = Best(runs, [&] {
    oursModules = oursRows = 0;
    for (const std::string& s : inputs) {
      TPDF417Params p;
      InitPDF417Params(p);
      p.ColumnCount = 0;
      p.RowCount = 0;
      p.Text = s.data();
      p.TextLength = static_cast<std::int32_t>(s.size());
      EncodePDF417(p);
      if (p.ErrorCode != PDF417Ok) {
        std::fprintf(stderr, "our encoder refused an input\n");
        std::exit(1);
      }
      oursModules += p.ModuleColumns;
      oursRows += p.RowCount;
      FreePDF417Bitmap(p);
    }
  });
  long zintModules = 0;
  long zintRows = 0;
  const double zint = Best(runs, [&] {
    zintModules = zintRows = 0;
    for (const std::string& s : inputs) {
      zint_symbol* z = ZBarcode_Create();
      z->symbology = BARCODE_PDF417;
      z->input_mode = DATA_MODE;
      if (ZBarcode_Encode(z, reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size())) >=
          ZINT_ERROR) {
        std::fprintf(stderr, "zint refused an input: %s\n", z->errtxt);
        std::exit(1);
      }
      zintModules += z->width;
      zintRows += z->rows;
      ZBarcode_Delete(z);
    }
  });
  const double n = static_cast<double>(inputs.size());
  std::printf("%s\tours\t%.4f\t%.1f\t%.1f\n", name, ours, oursModules / n, oursRows / n);
  std::printf("%s\tzint\t%.4f\t%.1f\t%.1f\n", name, zint, zintModules / n, zintRows / n);
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  const int bytes = argc > 2 ? std::atoi(argv[2]) : 200;
  const int runs = argc > 3 ? std::atoi(argv[3]) : 5;
  Series("text", MakeInputs(count, bytes, false, 1), runs);
  Series("binary", MakeInputs(count, bytes, true, 2), runs);
  return 0;
}
