// Every import unit of the bindings list registers its table without a
// failing row (each row is checked as it registers), and what the tables
// give is there for a program.
#include <gtest/gtest.h>

#include "bindings/bindings.h"
#include "core/vpCompil.h"

namespace {

class RegistrationTest : public testing::Test {
 protected:
  void SetUp() override {
    InitBindingUnits();
    Compiler = new TVpCompiler(nullptr);
    Compiler->RussianKeywords = true;
    Compiler->OnGetUnitSource = TOnGetUnitSource::Of<&RegistrationTest::Source>(this);
    Compiler->OnError = TVpOnError::Of<&RegistrationTest::OnError>(this);
  }
  void TearDown() override {
    Compiler->Free();
    DoneBindingUnits();
  }
  AnsiString Source(const AnsiString&) { return Program; }
  void OnError(TVpCompilerMessage* AMessage) { Errors.push_back(AMessage->GetMessageText()); }

  TVpCompiler* Compiler = nullptr;
  AnsiString Program;
  std::vector<AnsiString> Errors;
};

TEST_F(RegistrationTest, EveryUnitRegistersItsTable) {
  EXPECT_EQ(BindingUnits().size(), 6u);
  // Twice: every compilation registers every table again.
  for (int round = 0; round < 2; ++round) {
    Program = R"(program p;
procedure Use(A: TApplication);
begin
  A.Title := A.ExeName; A.ProcessMessages; A.Terminate;
  Сообщение(GetEnvironmentVariable('HOME')); СоздатьИсключение('x');
  ShowMessage(ExpandEnvironmentVariables('$HOME', emExpandDefaults)); RaiseException('y');
end;
procedure Classes(L: TStringList; P: TPoint; R: TRect; F: TFormatSet; Z: TxZipper; T: TThread);
var S: ТСписокСтрок;
begin
  S := ТСписокСтрок.Создать; S.Добавить('a'); S.Освободить;
  L.Values['a'] := L.Strings[P.X + R.Bottom] + F.DateSeparator;
  Z.Entries.AddFileEntry('a'); T.WaitFor;
end;
begin
end.)";
    EXPECT_TRUE(Compiler->Compile()) << (Errors.empty() ? AnsiString() : Errors[0]);
  }
}

}  // namespace
