/*
 * Checks how a TVpCompilerMessage picks its text from a code, a given text, a kind and a syntax,
 * and how it prints the result as one line. Most tests go through ErrorText, which builds a
 * short-lived error message and reads back its Text; the others build the message themselves and
 * look at GetMessageText or the fields. The expected strings are exact, with misspellings and
 * unfilled placeholders kept, so an edit to the text table shows up here.
 */
#include <gtest/gtest.h>

#include "core/vpCompilmsg.h"

namespace {

AnsiString ErrorText(Integer ACode, const AnsiString& AText, TMoLanguage ALanguage = slPascal) {
  // The message is a temporary that lasts until the end of this statement; the text leaves by
  // value, so nothing returned refers to it.
  return MakeOwned<TVpCompilerMessage>(1, 1, "main", ACode, AText, TVpCompilerMessage::mkError, ALanguage)->Text;
}

}  // namespace

TEST(CompilerMessages, RepresentativeErrorTexts) {
  const struct {
    Integer Code;
    const char* Text;
  } cases[] = {
      {0, "Неизвестный идентификатор 'Count'"},  // the first code, with its argument
      {1, "Ожидается идентификатор"},            // no argument: the text given is dropped
      {14, "Несовместимые типы 'Count'"},
      {32, "Label '%s' not set"},                // written as it is, the argument dropped
      {36, "Переменная или параметр 'Count' только для чтения"},
      {43, "Оператор не применим к данному типу опреанда"},  // misspelt as in the table
      {51, "Множество не может использовать значение с типом Count"},  // no quotes
      {TVpCompilerMessage::ErrorCodeCount - 1, "Ожидается Read"},    // the last code
  };
  for (const auto& c : cases) EXPECT_EQ(ErrorText(c.Code, "Count"), c.Text) << c.Code;
  // Every code of the table has a text of its own.
  for (Integer code = 0; code < TVpCompilerMessage::ErrorCodeCount; ++code) {
    // Code 38 would give back "Count" and fail the comparison below.
    if (code == 38) continue;  // the given text itself
    // A code without an entry falls back to the given text, so getting "Count" back means a gap in
    // the table.
    EXPECT_NE(ErrorText(code, "Count"), "Count") << code;
  }
}

TEST(CompilerMessages, SubstitutionInsertsTheTextAsIs) {
  // The argument holds a placeholder and a lone percent sign; both come out untouched, so the
  // inserted text is not scanned again.
  EXPECT_EQ(ErrorText(10, "%s 50%"), "Идентификатор '%s 50%' объявлен повторно");
  EXPECT_EQ(ErrorText(0, "Переменная"), "Неизвестный идентификатор 'Переменная'");
  EXPECT_EQ(ErrorText(12, ""), "Неизвестный тип ''");
  // An empty argument leaves the space before the placeholder in the result.
  EXPECT_EQ(ErrorText(55, ""), "Ожидается функция вместо процедуры ");
  EXPECT_EQ(ErrorText(7, "ignored"), "Ожидается ';'");
}

TEST(CompilerMessages, AssignmentErrorFollowsTheSyntax) {
  EXPECT_EQ(ErrorText(18, "x", slPascal), "Ожидается ':='");
  EXPECT_EQ(ErrorText(18, "x", slPPlus), "Ожидается '='");
}

TEST(CompilerMessages, GivenTextOrItsFallback) {
  EXPECT_EQ(ErrorText(38, "Что-то не так"), "Что-то не так");
  // With no text given, the fallback appears with its own %S unfilled.
  EXPECT_EQ(ErrorText(38, ""), "Ошибка: %S");
}

TEST(CompilerMessages, OtherKindsCarryTheirText) {
  const struct {
    Integer Kind;
    const char* Line;
  } cases[] = {
      {TVpCompilerMessage::mkInformation, "External AddConst(0,0): Готово %S"},
      {TVpCompilerMessage::mkError, "[Ошибка] External AddConst(0,0): Ожидается ';'"},
      {TVpCompilerMessage::mkWarning, "[Предупреждение] External AddConst(0,0): Готово %S"},
      {TVpCompilerMessage::mkHint, "[Подсказка] External AddConst(0,0): Готово %S"},
      {4, "External AddConst(0,0): "},
      {-1, "External AddConst(0,0): "},
  };
  for (const auto& c : cases) {
    // Code 7 has a table text, yet just mkError uses it; the other named kinds keep the given
    // text, and the kinds 4 and -1 print nothing after the position.
    auto m = MakeOwned<TVpCompilerMessage>(0, 0, "External AddConst", 7, "Готово %S", c.Kind, slPPlus);
    EXPECT_EQ(m->GetMessageText(), c.Line) << c.Kind;
    EXPECT_EQ(m->Code, 7);
  }
}

TEST(CompilerMessages, FieldsAndLine) {
  // The constructor takes the column before the row, while the printed position is (row,column):
  // 10, 3 becomes (3,10).
  auto m = MakeOwned<TVpCompilerMessage>(10, 3, "main", 7, "", TVpCompilerMessage::mkError, slPascal);
  EXPECT_EQ(m->Row, 3);
  EXPECT_EQ(m->Col, 10);
  EXPECT_EQ(m->UnitName, "main");
  EXPECT_EQ(m->Kind, 1);
  EXPECT_EQ(m->GetMessageText(), "[Ошибка] main(3,10): Ожидается ';'");
}

TEST(CompilerMessages, UnknownErrorCodeKeepsTheText) {
  // 58 must stay at or beyond ErrorCodeCount; once the table grows past it, this check needs a
  // higher code.
  EXPECT_EQ(ErrorText(58, "как есть"), "как есть");
  EXPECT_EQ(ErrorText(-1, "как есть"), "как есть");
}
