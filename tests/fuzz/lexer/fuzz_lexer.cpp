// Fuzz target: the lexer (what "vprun --tokens" does) on a script input
// (tests/fuzz/script/script_input.h; the whole text after the option byte
// is one source).
#include "core/vplex.h"
#include "platform/rtl/unicode.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* AData, std::size_t ASize) {
  fuzz::TOptionsAndText input = fuzz::SplitOptions(AData, ASize);
  auto* lexer = new TVpParser((input.Options & 2) != 0, (input.Options & 1) ? slPPlus : slPascal);
  lexer->SetText(input.Text);
  TTokensList* tokens = lexer->Tokenize();
  lexer->Free();
  // Every token's text decoded as the token printer does.
  std::size_t characters = 0;
  for (Integer i = 0; i < tokens->Count(); ++i) {
    const AnsiString& text = tokens->Get(i).Text;
    for (const char *p = text.data(), *end = p + text.size(); p < end; ++characters) Utf8Decode(p, end);
  }
  tokens->Free();
  fuzz::Consume(characters);
  return 0;
}
