// vprun: the script core's command-line runner for tests and benchmarks.
//
//   vprun [--pplus] [--russian] [--listen] [--check] FILE [ARGUMENT...]
//       compiles FILE as the main program and runs it; the arguments after
//       FILE are the script's ParamStr(2) on (FILE is ParamStr(1), as the
//       machine's project is: a benchmark takes its size so).  A unit named in a
//       uses clause is read from <name>.pas in FILE's folder (the file name
//       matched ignoring case).  Every error, warning and hint is printed on
//       its own line; with --listen the progress texts and plain messages
//       too (which also switches the declaration check on).  With --check
//       it reads every host declaration (checking every binding row; a run
//       reads those the program names) and stops after compiling.
//   vprun --tokens [--pplus] [--russian] FILE
//       prints the tokens of FILE, one per line: code, row, column (both
//       0-based) and text, separated by tabs.  In the text, a backslash is
//       written "\\", and control characters and bytes that are not part of
//       valid UTF-8 are written "\xNN".
//
// Options: --pplus selects the second syntax ("=" assigns, "==" compares;
// the default is the Pascal syntax), --russian switches the Russian keyword
// aliases on.  The scripts see what the machine's scripts see of the binding
// units without a user interface (bindings/bindings.h: the routine tables,
// the records, core, system and dataset classes, XML, network, databases,
// reports, sound, spreadsheets, JSON, regular expressions, charts and the
// emulated Windows calls), with the machine's Russian format defaults; then
// the test routines of test_routines.h (Print and Test...) and the fixture
// classes of test_classes.h.  Dialogs are answered from VPRUN_DIALOGS
// (dialogs.h).  vprun makes no application object: an exception that
// leaves an event handler fired after the program has run is printed on
// standard error (class name and message).
//
// Exit codes: 0 done, 1 compilation failed (an exception while compiling is
// printed on standard error), 2 the run raised an exception (its class name
// and message are printed on standard error), 3 bad command line or
// unreadable file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>

#include <filesystem>

#include "bindings/bindings.h"
#include "core/vpCompil_compiler.h"
#include "core/vplex.h"
#include "platform/app/application.h"
#include "platform/classes/threads.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/formatsettings.h"
#include "platform/rtl/unicode.h"
#include "tools/vprun/dialogs.h"
#include "tools/vprun/test_classes.h"
#include "tools/vprun/test_routines.h"

namespace {

enum TExitCode { ecOk = 0, ecCompileFailed = 1, ecRunRaised = 2, ecUsage = 3 };

struct TOptions {
  bool Tokens = false;
  bool Listen = false;
  bool Check = false;
  TMoLanguage Language = slPascal;
  bool RussianKeywords = false;
  std::string FileName;
};

struct TFlag {
  const char* Name;
  void (*Apply)(TOptions& AOptions);
};

const TFlag kFlags[] = {
    {"--tokens", [](TOptions& o) { o.Tokens = true; }},
    {"--pplus", [](TOptions& o) { o.Language = slPPlus; }},
    {"--russian", [](TOptions& o) { o.RussianKeywords = true; }},
    {"--listen", [](TOptions& o) { o.Listen = true; }},
    {"--check", [](TOptions& o) { o.Check = true; }},
};

const char* const kUsage =
    "usage: vprun [--pplus] [--russian] [--listen] [--check] FILE [ARGUMENT...]\n"
    "       vprun --tokens [--pplus] [--russian] FILE\n";

// The options, or nothing after reporting what is wrong with them.
std::optional<TOptions> ParseOptions(int argc, char** argv) {
  TOptions options;
  // What follows the file is the script's (ParamStr(2) on: the file is
  // ParamStr(1), as the machine's project is).
  for (int i = 1; i < argc && options.FileName.empty(); ++i) {
    std::string_view arg = argv[i];
    if (arg.starts_with("--")) {
      const TFlag* flag = nullptr;
      for (const TFlag& f : kFlags)
        if (arg == f.Name) flag = &f;
      if (!flag) {
        std::fprintf(stderr, "vprun: unknown option %s\n%s", argv[i], kUsage);
        return std::nullopt;
      }
      flag->Apply(options);
    } else {
      options.FileName = arg;
    }
  }
  if (options.FileName.empty()) {
    std::fprintf(stderr, "%s", kUsage);
    return std::nullopt;
  }
  return options;
}

std::optional<std::string> ReadFile(const std::string& AFileName) {
  std::ifstream in(AFileName, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

void AppendEscaped(std::string& AOut, std::string_view AText) {
  const char* p = AText.data();
  const char* end = p + AText.size();
  while (p < end) {
    auto c = static_cast<unsigned char>(*p);
    const char* start = p;
    bool malformed = Utf8Decode(p, end) == 0xFFFD && p - start == 1;
    if (c == '\\') {
      AOut += "\\\\";
    } else if (c < 0x20 || c == 0x7F || malformed) {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      AOut += buf;
    } else {
      AOut.append(start, p);
    }
  }
}

int PrintTokens(const TOptions& AOptions, const std::string& ASource) {
  auto* lexer = new TVpParser(AOptions.RussianKeywords, AOptions.Language);
  lexer->SetText(ASource);
  TTokensList* tokens = lexer->Tokenize();
  lexer->Free();
  std::string out;
  for (Integer i = 0; i < tokens->Count(); ++i) {
    const TTokenRec& t = tokens->Get(i);
    out += std::to_string(t.Kind) + '\t' + std::to_string(t.Row) + '\t' + std::to_string(t.Column) + '\t';
    AppendEscaped(out, t.Text);
    out += '\n';
  }
  tokens->Free();
  std::fwrite(out.data(), 1, out.size(), stdout);
  return ecOk;
}

// Answers the compiler's requests and prints what it reports.
class THost : public TObject {
  VP_CLASS(THost, TObject)
 public:
  THost(std::filesystem::path AMainFile, std::string AMainSource)
      : FFolder(AMainFile.parent_path()), FMainSource(std::move(AMainSource)) {}

  AnsiString GetUnitSource(const AnsiString& AUnitName) {
    if (AUnitName == "!") return FMainSource;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(FFolder.empty() ? "." : FFolder, error)) {
      std::string file = entry.path().filename().string();
      if (AnsiSameText(file, AUnitName + ".pas")) return ReadFile(entry.path().string()).value_or("");
    }
    return "";
  }
  void OnError(TVpCompilerMessage* AMessage) { WriteLine(AMessage->GetMessageText()); }
  void OnMessage(const AnsiString& AText) { WriteLine(AText); }
  // The optional importers of the units without a user interface, then
  // the test vocabulary's.
  void AddImporters(TAddImporterProc AddImporter) {
    AddOptionalImporters(AddImporter, bcWithoutUserInterface);
    AddImporter(TVprunImporter::StaticClass());
    AddImporter(TVprunHostImporter::StaticClass());
  }

 private:
  std::filesystem::path FFolder;
  std::string FMainSource;
};

VP_IMPLEMENT_CLASS(THost)

// Prints the exception being handled on standard error, after what the
// script has printed.
void ReportException() {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", DescribeException(std::current_exception()).c_str());
}

int CompileAndRun(const TOptions& AOptions, std::string ASource) {
  THost host(AOptions.FileName, std::move(ASource));
  auto* compiler = new TVpCompiler(nullptr);
  struct TRelease {
    TVpCompiler* C;
    ~TRelease() {
      // Threads the script left running end before what they use goes.
      EndRunningThreads();
      C->Free();
    }
  } release{compiler};
  compiler->MoLanguage = AOptions.Language;
  compiler->RussianKeywords = AOptions.RussianKeywords;
  // A check reads every host declaration, so that a wrong binding row shows.
  compiler->ImportAllDeclarations = AOptions.Check;
  compiler->OnGetUnitSource = TOnGetUnitSource::Of<&THost::GetUnitSource>(&host);
  compiler->OnError = TVpOnError::Of<&THost::OnError>(&host);
  compiler->OnAddClassImporter = TOnAddClassImporter::Of<&THost::AddImporters>(&host);
  if (AOptions.Listen) compiler->OnCompilerMessage = TVpOnMessage::Of<&THost::OnMessage>(&host);
  try {
    if (!compiler->Compile()) return ecCompileFailed;
  } catch (...) {
    ReportException();
    return ecCompileFailed;
  }
  if (AOptions.Check) return ecOk;
  try {
    compiler->Run();
  } catch (...) {
    ReportException();
    FireQueuedClicks();
    return ecRunRaised;
  }
  FireQueuedClicks();
  return ecOk;
}

}  // namespace

int main(int argc, char** argv) {
  SetCommandLine(argc, argv);
  // The units of the bindings list without a user interface, then vprun's
  // routine table (after the built-in ones).
  const TStartedUnits units(bcWithoutUserInterface, {"vprun", nullptr, &InitVprunTable, &DoneVprunTable});
  SetRussianFormatSettings();
  InstallScriptedDialogs();
  std::optional<TOptions> options = ParseOptions(argc, argv);
  if (!options) return ecUsage;
  std::optional<std::string> source = ReadFile(options->FileName);
  if (!source) {
    std::fprintf(stderr, "vprun: cannot read %s: %s\n", options->FileName.c_str(), std::strerror(errno));
    return ecUsage;
  }
  try {
    if (options->Tokens) return PrintTokens(*options, *source);
    return CompileAndRun(*options, std::move(*source));
  } catch (...) {
    std::fprintf(stderr, "vprun: %s\n", DescribeException(std::current_exception()).c_str());
    return ecRunRaised;
  }
}
