// Helpers shared by the fuzz targets: the option byte at the start of an
// input, inputs made of several files, a scratch folder per process and the
// file-size limit.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

// The first byte of an input holds a target's options; the rest is its
// text.  An empty input gives options 0 and an empty text.
struct TOptionsAndText {
  std::uint8_t Options = 0;
  std::string_view Text;
};
TOptionsAndText SplitOptions(const std::uint8_t* AData, std::size_t ASize);

// The pieces of AText between occurrences of AMarker, at most AMaxParts
// (the last piece keeps any further markers).
std::vector<std::string_view> SplitAtMarker(std::string_view AText, std::string_view AMarker,
                                            std::size_t AMaxParts);

// A folder of this process under the temporary folder, emptied by Clear and
// removed at exit.
class TScratchFolder {
 public:
  TScratchFolder();
  ~TScratchFolder();
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;
  // Removes everything inside the folder.
  void Clear();
  // The path of a file inside the folder.
  std::string File(std::string_view AName) const;
  // Writes a file inside the folder.
  void Write(std::string_view AName, std::string_view ABytes) const;

 private:
  std::string FPath;
};

// No file this process writes may grow beyond ABytes: a write past the
// limit raises SIGXFSZ, which the fuzzer reports as a finding (and which
// ends a replay run).
void LimitFileSize(std::uint64_t ABytes);

// Called in a handler: with VARNEL_FUZZ_VERBOSE set in the environment,
// prints the exception being handled, after AStep, on standard error (to
// see how far an input gets).
void Explain(const char* AStep);
// The same for a message of the code under test.
void Explain(const char* AStep, std::string_view AMessage);

// Keeps a value computed only to exercise the code from being optimised
// away.
void Consume(std::uint64_t AValue);

// Standard output goes to /dev/null (scripts print; the fuzzer's own
// reports go to standard error).
void SilenceStandardOutput();

}  // namespace fuzz
