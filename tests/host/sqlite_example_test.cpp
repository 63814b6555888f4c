// The example project on an SQLite file: it writes its phone book through
// parameters, shows it sorted and leaves no file behind.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/support/machine.h"
#include "tests/support/paths.h"

namespace {

using namespace test_support;

TEST(SqliteExample, ShowsThePhoneBookAndRemovesItsFile) {
  TTempDir dir;
  const char* saved = std::getenv("TMPDIR");
  const std::string before = saved ? saved : "";
  setenv("TMPDIR", dir.Path().c_str(), 1);
  {
    TMachine machine(ReadFileBytes(std::string(TestDir()) + "/../examples/sqlite/sqlite.xml"));
    EXPECT_EQ(machine.StartupError, "");
    machine.Shutdown();
    EXPECT_EQ(machine.Dialogs.Shown,
              std::vector<AnsiString>{"3 контакта:\nPetrov Ivan, +7 383 222-33-44, 30.07.1992\n"
                                      "Иванов Пётр, +7 812 765-43-21, 02.11.1979\n"
                                      "Сидорова Анна, +7 495 123-45-67, 14.03.1985"});
  }
  if (saved)
    setenv("TMPDIR", before.c_str(), 1);
  else
    unsetenv("TMPDIR");
  EXPECT_FALSE(std::filesystem::exists(dir.File("contacts-example.db")));
}

}  // namespace
