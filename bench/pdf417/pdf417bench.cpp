// Encodes the same PDF417 symbols with our encoder and with libzint (with
// its own choice of size and level, and with the columns and level ours
// chose), each from its text to its module matrix, and prints the best time
// of several runs of each (seconds) with the symbols' mean size:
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

// zint with its own choices, or with the columns and level given.
double TimeZint(const std::vector<std::string>& inputs, int runs, const std::vector<int>* columns,
                const std::vector<int>* levels, long& modules, long& rows) {
  return Best(runs, [&] {
    modules = rows = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const std::string& s = inputs[i];
      zint_symbol* z = ZBarcode_Create();
      z->symbology = BARCODE_PDF417;
      z->input_mode = DATA_MODE;
      if (columns) {
        z->option_2 = (*columns)[i];
        z->option_1 = (*levels)[i];
      }
      if (ZBarcode_Encode(z, reinterpret_cast<const unsigned char*>(s.data()), static_cast<int>(s.size())) >=
          ZINT_ERROR) {
        std::fprintf(stderr, "zint refused an input: %s\n", z->errtxt);
        std::exit(1);
      }
      modules += z->width;
      rows += z->rows;
      ZBarcode_Delete(z);
    }
  });
}

void Series(const char* name, const std::vector<std::string>& inputs, int runs) {
  long oursModules = 0;
  long oursRows = 0;
  std::vector<int> columns(inputs.size());
  std::vector<int> levels(inputs.size());
  const double ours = Best(runs, [&] {
    oursModules = oursRows = 0;
    for (std::size_t i = 0; i < inputs.size(); ++i) {
      const std::string& s = inputs[i];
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
      columns[i] = p.ColumnCount;
      levels[i] = p.ErrorLevel;
      FreePDF417Bitmap(p);
    }
  });
  long zintModules = 0;
  long zintRows = 0;
  const double zint = TimeZint(inputs, runs, nullptr, nullptr, zintModules, zintRows);
  long sameModules = 0;
  long sameRows = 0;
  const double same = TimeZint(inputs, runs, &columns, &levels, sameModules, sameRows);
  const double n = static_cast<double>(inputs.size());
  std::printf("%s\tours\t%.4f\t%.1f\t%.1f\n", name, ours, oursModules / n, oursRows / n);
  std::printf("%s\tzint\t%.4f\t%.1f\t%.1f\n", name, zint, zintModules / n, zintRows / n);
  std::printf("%s\tzint-same\t%.4f\t%.1f\t%.1f\n", name, same, sameModules / n, sameRows / n);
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
