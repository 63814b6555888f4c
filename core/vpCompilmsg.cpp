#include "core/vpCompilmsg.h"

#include <string_view>
#include <utility>

VP_IMPLEMENT_CLASS(TVpCompilerMessage)

namespace {

struct TErrorPattern {
  const char* Pattern;
  bool TakesArgument;  // "%s" or "%S" in the pattern stands for the message's text
};

const TErrorPattern kErrorPatterns[TVpCompilerMessage::ErrorCodeCount] = {
    {"Неизвестный идентификатор '%s'", true},                                // 0
    {"Ожидается идентификатор", true},                                       // 1
    {"Ошибка в комментарии", false},                                         // 2
    {"Ошибочная строка", false},                                             // 3
    {"Ошибочный символ", false},                                             // 4
    {"Синтаксическая ошибка", false},                                        // 5
    {"Неожиданный конец файла", false},                                      // 6
    {"Ожидается ';'", false},                                                // 7
    {"Ожидается 'BEGIN'", false},                                            // 8
    {"Ожидается '.'", false},                                                // 9
    {"Идентификатор '%S' объявлен повторно", true},                          // 10
    {"Ожидается ':'", false},                                                // 11
    {"Неизвестный тип '%S'", true},                                          // 12
    {"Ожидается ')'", false},                                                // 13
    {"Несовместимые типы '%S'", true},                                       // 14
    {"Ожидается указание типа", false},                                      // 15
    {"Тип '%S' объявлен повторно", true},                                    // 16
    {"Внешняя ошибка '%S'", true},                                           // 17
    {nullptr, false},                                                        // 18: by syntax
    {"Ожидается 'THEN'", false},                                             // 19
    {"Ожидается 'DO'", false},                                               // 20
    {"Нет Result", false},                                                   // 21
    {"Ожидается '('", false},                                                // 22
    {"Ожидается ','", false},                                                // 23
    {"Ожидается 'TO'", false},                                               // 24
    {"Ожидается 'IS'", false},                                               // 25
    {"Ожидается 'OF'", false},                                               // 26
    {"Ожидается ']'", false},                                                // 27
    {"Ожидается переменная", false},                                         // 28
    {"Ожидается константа", false},                                          // 29
    {"Ожидается строка", false},                                             // 30
    {"Ожидается 'END'", false},                                              // 31
    {"Label '%s' not set", false},                                           // 32
    {"Ожидается '['", false},                                                // 33
    {"Свойство '%S' только для записи", true},                               // 34
    {"Свойство '%S' только для чтения", true},                               // 35
    {"Переменная или параметр '%S' только для чтения", true},                // 36
    {"Ожидается тип класса", false},                                         // 37
    {"Ошибка: %S", false},                                                   // 38: when no text is given
    {"Деление на 0", false},                                                 // 39
    {"Математическая ошибка", false},                                        // 40
    {"Неверное количество параметров", false},                               // 41
    {"Выражение возвращает неподходящий тип для данной операции", false},    // 42
    {"Оператор не применим к данному типу опреанда", false},                 // 43
    {"Неверный тип параметра", false},                                       // 44
    {"Вызываемый метод не имеет параметров", false},                         // 45
    {"Значение не может быть передано поссылке, требуется идентификатор", false},  // 46
    {"Метод '%S' в объявлении класса не найден", true},                      // 47
    {"Ожидается Except или Finally", false},                                 // 48
    {"Ожидается Until", false},                                              // 49
    {"Инструкция Break применена вне цикла", false},                         // 50
    {"Множество не может использовать значение с типом %S", true},           // 51
    {"Инструкция Continue применена вне цикла", false},                      // 52
    {"Перекрестная ссылка модулей", false},                                  // 53
    {"Ожидается адрес метода", true},                                        // 54
    {"Ожидается функция вместо процедуры %S", true},                         // 55
    {"Ожидается процедура вместо функции %S", true},                         // 56
    {"Ожидается Read", false},                                               // 57
};

// The pattern with every "%s" / "%S" replaced by AArgument.
AnsiString Substitute(std::string_view APattern, std::string_view AArgument) {
  AnsiString result;
  for (std::size_t i = 0; i < APattern.size(); ++i) {
    if (APattern[i] == '%' && i + 1 < APattern.size() && (APattern[i + 1] == 's' || APattern[i + 1] == 'S')) {
      result += AArgument;
      ++i;
    } else {
      result += APattern[i];
    }
  }
  return result;
}

AnsiString ErrorText(Integer ACode, AnsiString AText, TMoLanguage ALanguage) {
  if (ACode < 0 || ACode >= TVpCompilerMessage::ErrorCodeCount) return AText;
  if (ACode == 18) return ALanguage == slPPlus ? "Ожидается '='" : "Ожидается ':='";
  if (ACode == TVpCompilerMessage::ecGivenText && !AText.empty()) return AText;
  const TErrorPattern& p = kErrorPatterns[ACode];
  return p.TakesArgument ? Substitute(p.Pattern, AText) : AnsiString(p.Pattern);
}

AnsiString MessageText(Integer ACode, AnsiString AText, Integer AKind, TMoLanguage ALanguage) {
  switch (AKind) {
    case TVpCompilerMessage::mkError:
      return ErrorText(ACode, std::move(AText), ALanguage);
    case TVpCompilerMessage::mkInformation:
    case TVpCompilerMessage::mkWarning:
    case TVpCompilerMessage::mkHint:
      return AText;
    default:
      return AnsiString();
  }
}

}  // namespace

TVpCompilerMessage::TVpCompilerMessage(Integer ACol, Integer ARow, AnsiString AUnitName, Integer ACode,
                                       AnsiString AText, Integer AKind, TMoLanguage ALanguage)
    : Row(ARow),
      Col(ACol),
      UnitName(std::move(AUnitName)),
      Kind(AKind),
      Code(ACode),
      Text(MessageText(ACode, std::move(AText), AKind, ALanguage)) {}

AnsiString TVpCompilerMessage::GetMessageText() const {
  static const char* const kKindWords[] = {nullptr, "Ошибка", "Предупреждение", "Подсказка"};
  AnsiString result;
  if (Kind >= mkError && Kind <= mkHint) {
    result += '[';
    result += kKindWords[Kind];
    result += "] ";
  }
  result += UnitName;
  result += '(' + std::to_string(Row) + ',' + std::to_string(Col) + "): ";
  result += Text;
  return result;
}
