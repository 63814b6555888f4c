#include "tests/fuzz/fuzz_support.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "platform/rtl/exceptions.h"

namespace fuzz {

TOptionsAndText SplitOptions(const std::uint8_t* AData, std::size_t ASize) {
  if (ASize == 0) return {};
  return {AData[0], std::string_view(reinterpret_cast<const char*>(AData) + 1, ASize - 1)};
}

std::vector<std::string_view> SplitAtMarker(std::string_view AText, std::string_view AMarker,
                                            std::size_t AMaxParts) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < AMaxParts) {
    const std::size_t at = AText.find(AMarker);
    if (at == std::string_view::npos) break;
    parts.push_back(AText.substr(0, at));
    AText.remove_prefix(at + AMarker.size());
  }
  parts.push_back(AText);
  return parts;
}

TScratchFolder::TScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "varnel-fuzz-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) throw std::runtime_error("cannot make a scratch folder");
  FPath = pattern;
}

TScratchFolder::~TScratchFolder() {
  std::error_code ignored;
  std::filesystem::remove_all(FPath, ignored);
}

void TScratchFolder::Clear() {
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(FPath, ignored))
    std::filesystem::remove_all(entry.path(), ignored);
}

std::string TScratchFolder::File(std::string_view AName) const { return FPath + "/" + std::string(AName); }

void TScratchFolder::Write(std::string_view AName, std::string_view ABytes) const {
  std::ofstream out(File(AName), std::ios::binary | std::ios::trunc);
  out.write(ABytes.data(), static_cast<std::streamsize>(ABytes.size()));
  if (!out) throw std::runtime_error("cannot write " + File(AName));
}

void LimitFileSize(std::uint64_t ABytes) {
  rlimit limit{};
  ::getrlimit(RLIMIT_FSIZE, &limit);
  limit.rlim_cur = ABytes;
  if (limit.rlim_max != RLIM_INFINITY && limit.rlim_max < ABytes) limit.rlim_cur = limit.rlim_max;
  ::setrlimit(RLIMIT_FSIZE, &limit);
}

namespace {
bool Verbose() {
  static const bool verbose = std::getenv("VARNEL_FUZZ_VERBOSE") != nullptr;
  return verbose;
}
}  // namespace

void Explain(const char* AStep) {
  if (Verbose()) Explain(AStep, DescribeException(std::current_exception()));
}

void Explain(const char* AStep, std::string_view AMessage) {
  if (Verbose()) std::fprintf(stderr, "%s: %.*s\n", AStep, static_cast<int>(AMessage.size()), AMessage.data());
}

void Consume(std::uint64_t AValue) {
  static volatile std::uint64_t sink;
  sink = sink + AValue;
}

void SilenceStandardOutput() {
  std::fflush(stdout);
  const int null = ::open("/dev/null", O_WRONLY);
  if (null >= 0) {
    ::dup2(null, STDOUT_FILENO);
    ::close(null);
  }
}

}  // namespace fuzz
