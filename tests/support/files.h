// Files for tests: a temporary folder removed with its object, reading and
// writing whole files byte for byte, and the text of lines.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace test_support {

// A fresh folder under the test temporary folder, removed with the object.
class TTempDir {
 public:
  TTempDir() {
    std::string pattern = ::testing::TempDir() + "vptestXXXXXX";
    if (!mkdtemp(pattern.data())) ADD_FAILURE() << "mkdtemp failed";
    FPath = pattern + "/";
  }
  ~TTempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
  }
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;
  // The folder, with a trailing "/".
  const std::string& Path() const { return FPath; }
  // The full name of a file in the folder.
  std::string File(const std::string& AName) const { return FPath + AName; }
  // Writes a file (folders on the way are made) and returns its full name.
  std::string Write(const std::string& ARelative, const std::string& AContent) const {
    const std::filesystem::path file = FPath + ARelative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << AContent;
    return file.string();
  }

 private:
  std::string FPath;
};

// A fresh temporary folder that is the current one while the object lives.
class TTempCurrentDir {
 public:
  TTempCurrentDir() : FOld(std::filesystem::current_path()) { std::filesystem::current_path(FDir.Path()); }
  ~TTempCurrentDir() { std::filesystem::current_path(FOld); }
  TTempCurrentDir(const TTempCurrentDir&) = delete;
  TTempCurrentDir& operator=(const TTempCurrentDir&) = delete;

 private:
  TTempDir FDir;
  std::filesystem::path FOld;
};

// The bytes of a file (empty when it cannot be read).
inline std::string ReadFileBytes(const std::string& AFileName) {
  std::ifstream in(AFileName, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void WriteFileBytes(const std::string& AFileName, const std::string& ABytes) {
  std::ofstream out(AFileName, std::ios::binary | std::ios::trunc);
  out.write(ABytes.data(), static_cast<std::streamsize>(ABytes.size()));
}

// The text of the lines, each ended by ALineEnd.
inline std::string Lines(std::initializer_list<std::string> ALines, const std::string& ALineEnd = "\n") {
  std::string text;
  for (const std::string& line : ALines) text += line + ALineEnd;
  return text;
}

}  // namespace test_support
