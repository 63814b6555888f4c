#include <gtest/gtest.h>

#include "core/vpCompilmsg.h"

namespace {

AnsiString ErrorText(Integer ACode, const AnsiString& AText, TMoLanguage ALanguage = slPascal) {
  auto* m = new TVpCompilerMessage(1, 1, "main", ACode, AText, TVpCompilerMessage::mkError, ALanguage);
  AnsiString text = m->Text;
  m->Free();
  return text;
}

}  // namespace

TEST(CompilerMessages, EveryErrorCodeWithTheArgumentCount) {
  const char* const expected[] = {
      "Неизвестный идентификатор 'Count'",
      "Ожидается идентификатор",
      "Ошибка в комментарии",
      "Ошибочная строка",
      "Ошибочный символ",
      "Синтаксическая ошибка",
      "Неожиданный конец файла",
      "Ожидается ';'",
      "Ожидается 'BEGIN'",
      "Ожидается '.'",
      "Идентификатор 'Count' объявлен повторно",
      "Ожидается ':'",
      "Неизвестный тип 'Count'",
      "Ожидается ')'",
      "Несовместимые типы 'Count'",
      "Ожидается указание типа",
      "Тип 'Count' объявлен повторно",
      "Внешняя ошибка 'Count'",
      "Ожидается ':='",
      "Ожидается 'THEN'",
      "Ожидается 'DO'",
      "Нет Result",
      "Ожидается '('",
      "Ожидается ','",
      "Ожидается 'TO'",
      "Ожидается 'IS'",
      "Ожидается 'OF'",
      "Ожидается ']'",
      "Ожидается переменная",
      "Ожидается константа",
      "Ожидается строка",
      "Ожидается 'END'",
      "Label '%s' not set",
      "Ожидается '['",
      "Свойство 'Count' только для записи",
      "Свойство 'Count' только для чтения",
      "Переменная или параметр 'Count' только для чтения",
      "Ожидается тип класса",
      "Count",
      "Деление на 0",
      "Математическая ошибка",
      "Неверное количество параметров",
      "Выражение возвращает неподходящий тип для данной операции",
      "Оператор не применим к данному типу опреанда",
      "Неверный тип параметра",
      "Вызываемый метод не имеет параметров",
      "Значение не может быть передано поссылке, требуется идентификатор",
      "Метод 'Count' в объявлении класса не найден",
      "Ожидается Except или Finally",
      "Ожидается Until",
      "Инструкция Break применена вне цикла",
      "Множество не может использовать значение с типом Count",
      "Инструкция Continue применена вне цикла",
      "Перекрестная ссылка модулей",
      "Ожидается адрес метода",
      "Ожидается функция вместо процедуры Count",
      "Ожидается процедура вместо функции Count",
      "Ожидается Read",
  };
  static_assert(std::size(expected) == TVpCompilerMessage::ErrorCodeCount);
  for (Integer code = 0; code < TVpCompilerMessage::ErrorCodeCount; ++code)
    EXPECT_EQ(ErrorText(code, "Count"), expected[code]) << code;
}

TEST(CompilerMessages, SubstitutionInsertsTheTextAsIs) {
  EXPECT_EQ(ErrorText(10, "%s 50%"), "Идентификатор '%s 50%' объявлен повторно");
  EXPECT_EQ(ErrorText(0, "Переменная"), "Неизвестный идентификатор 'Переменная'");
  EXPECT_EQ(ErrorText(12, ""), "Неизвестный тип ''");
  EXPECT_EQ(ErrorText(55, ""), "Ожидается функция вместо процедуры ");
  EXPECT_EQ(ErrorText(7, "ignored"), "Ожидается ';'");
}

TEST(CompilerMessages, AssignmentErrorFollowsTheSyntax) {
  EXPECT_EQ(ErrorText(18, "x", slPascal), "Ожидается ':='");
  EXPECT_EQ(ErrorText(18, "x", slPPlus), "Ожидается '='");
}

TEST(CompilerMessages, GivenTextOrItsFallback) {
  EXPECT_EQ(ErrorText(38, "Что-то не так"), "Что-то не так");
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
    auto* m = new TVpCompilerMessage(0, 0, "External AddConst", 7, "Готово %S", c.Kind, slPPlus);
    EXPECT_EQ(m->GetMessageText(), c.Line) << c.Kind;
    EXPECT_EQ(m->Code, 7);
    m->Free();
  }
}

TEST(CompilerMessages, FieldsAndLine) {
  auto* m = new TVpCompilerMessage(10, 3, "main", 7, "", TVpCompilerMessage::mkError, slPascal);
  EXPECT_EQ(m->Row, 3);
  EXPECT_EQ(m->Col, 10);
  EXPECT_EQ(m->UnitName, "main");
  EXPECT_EQ(m->Kind, 1);
  EXPECT_EQ(m->GetMessageText(), "[Ошибка] main(3,10): Ожидается ';'");
  m->Free();
}

TEST(CompilerMessages, UnknownErrorCodeKeepsTheText) {
  EXPECT_EQ(ErrorText(58, "как есть"), "как есть");
  EXPECT_EQ(ErrorText(-1, "как есть"), "как есть");
}
