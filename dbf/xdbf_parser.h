// DBF record expressions: the expression parser bound to the records of one
// table.  Names that are no word of the language are fields of the table;
// each becomes a variable whose value a field variable loads from the record
// before every evaluation.  A text that is exactly one field name is not
// compiled: the field's value is handed out directly.  A filter's parser
// also takes memo fields (their text) and Currency fields (exact decimals),
// which no key can hold.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dbf/xdbf_dbffile.h"
#include "platform/classes/lists.h"
#include "platform/classes/streams.h"
#include "platform/dbexpr/exprparser.h"

// How a text field enters an expression: its bytes as they are in the
// record (the table's code page, blanks included), converted to UTF-8, or
// converted with its trailing blanks dropped.
enum TFieldTextMode : Byte { txRaw, txConverted, txTrimmed };

class TFieldVar : public TObject {
  VP_CLASS(TFieldVar, TObject)
 public:
  TFieldVar(TDbfFieldDef* AFieldDef, TDbfFile* ATableFile);
  // The address of the value held (for text, of the text pointer).
  virtual Byte* ValueRef() = 0;
  virtual TExprValueType ValueType() const = 0;
  virtual void SetWord(TExprWord* AWord) { Word = AWord; }
  virtual void LoadFrom(const Byte* ARecord) = 0;

  TDbfFieldDef* FieldDef;
  TDbfFile* TableFile;
  AnsiString FieldName;
  TExprWord* Word = nullptr;
};

class TStringFieldVar : public TFieldVar {
  VP_CLASS(TStringFieldVar, TFieldVar)
 public:
  using TFieldVar::TFieldVar;
  Byte* ValueRef() override { return reinterpret_cast<Byte*>(&FText); }
  TExprValueType ValueType() const override { return xtString; }
  void SetWord(TExprWord* AWord) override;
  void LoadFrom(const Byte* ARecord) override;
  TFieldTextMode Mode() const { return FMode; }
  // A converting mode has a buffer for the UTF-8 text (3 bytes per field
  // byte and a zero); raw mode points into the record.
  void SetMode(TFieldTextMode AMode);
  // Converted text cut to the field's size in bytes, as earlier versions
  // cut it (for the index keys they wrote).
  bool CutToSize = false;

 private:
  void UpdateWordLength();
  char* FText = nullptr;
  TFieldTextMode FMode = txRaw;
  std::vector<char> FBuffer;
};

class TFloatFieldVar : public TFieldVar {
  VP_CLASS(TFloatFieldVar, TFieldVar)
 public:
  using TFieldVar::TFieldVar;
  Byte* ValueRef() override { return reinterpret_cast<Byte*>(&FValue); }
  TExprValueType ValueType() const override { return xtFloat; }
  void LoadFrom(const Byte* ARecord) override;

 private:
  double FValue = 0;
};

class TIntegerFieldVar : public TFieldVar {
  VP_CLASS(TIntegerFieldVar, TFieldVar)
 public:
  using TFieldVar::TFieldVar;
  Byte* ValueRef() override { return reinterpret_cast<Byte*>(&FValue); }
  TExprValueType ValueType() const override { return xtInteger; }
  void LoadFrom(const Byte* ARecord) override;

 private:
  Integer FValue = 0;
};

class TLargeIntFieldVar : public TFieldVar {
  VP_CLASS(TLargeIntFieldVar, TFieldVar)
 public:
  using TFieldVar::TFieldVar;
  Byte* ValueRef() override { return reinterpret_cast<Byte*>(&FValue); }
  TExprValueType ValueType() const override { return xtLargeInt; }
  void LoadFrom(const Byte* ARecord) override;

 private:
  Int64 FValue = 0;
};

// A date or date-time field; an empty one is 0 in keys (30 December 1899,
// as stored keys hold it) and the blank date-time in filters (ABlank).
class TDateTimeFieldVar : public TFieldVar {
  VP_CLASS(TDateTimeFieldVar, TFieldVar)
 public:
  TDateTimeFieldVar(TDbfFieldDef* AFieldDef, TDbfFile* ATableFile, bool ABlank)
      : TFieldVar(AFieldDef, ATableFile), FEmpty(ABlank ? BlankDateTime : 0) {}
  Byte* ValueRef() override { return reinterpret_cast<Byte*>(&FValue); }
  TExprValueType ValueType() const override { return xtDateTime; }
  void LoadFrom(const Byte* ARecord) override;

 private:
  double FEmpty;
  double FValue = 0;
};

// A memo field of a filter: its text from the memo file, converted to
// UTF-8 (the empty text without a memo).
class TMemoFieldVar : public TFieldVar {
  VP_CLASS(TMemoFieldVar, TFieldVar)
 public:
  // ARecNo: where the parser keeps the number of the record it reads (for
  // the message of a broken block number).
  TMemoFieldVar(TDbfFieldDef* AFieldDef, TDbfFile* ATableFile, const Integer* ARecNo);
  ~TMemoFieldVar() override;
  Byte* ValueRef() override { return reinterpret_cast<Byte*>(&FText); }
  TExprValueType ValueType() const override { return xtString; }
  void LoadFrom(const Byte* ARecord) override;

 private:
  const Integer* FRecNo;
  TMemoryStream* FMemo;
  std::vector<char> FBuffer;
  char* FText = nullptr;
};

// A Currency field of a filter as an exact decimal.
class TCurrencyFieldVar : public TFieldVar {
  VP_CLASS(TCurrencyFieldVar, TFieldVar)
 public:
  using TFieldVar::TFieldVar;
  Byte* ValueRef() override { return reinterpret_cast<Byte*>(&FText); }
  TExprValueType ValueType() const override { return xtDecimal; }
  void LoadFrom(const Byte* ARecord) override;

 private:
  std::string FValue = "0";
  char* FText = FValue.data();
};

class TBooleanFieldVar : public TFieldVar {
  VP_CLASS(TBooleanFieldVar, TFieldVar)
 public:
  using TFieldVar::TFieldVar;
  Byte* ValueRef() override { return &FValue; }
  TExprValueType ValueType() const override { return xtBoolean; }
  void LoadFrom(const Byte* ARecord) override;

 private:
  Byte FValue = 0;
};

class TDbfParser : public TCustomExpressionParser {
  VP_CLASS(TDbfParser, TCustomExpressionParser)
 public:
  // The table may be nil and set later.
  explicit TDbfParser(TDbfFile* ATableFile);
  ~TDbfParser() override;

  TDbfFile* TableFile() const { return FTableFile; }
  void SetTableFile(TDbfFile* ATableFile) { FTableFile = ATableFile; }

  // Compiles a new text in place of the old one; raises EParserException,
  // or EDbfError for names that are no usable field.
  virtual void SetExpression(const AnsiString& AText);
  // Loads the fields from the record and evaluates: the address of the
  // value (for a single text field, the text itself; in raw mode it lies in
  // the record and is ResultLength bytes long, not zero-terminated).
  virtual const Byte* EvaluateRecord(const Byte* ARecord);
  TExprValueType ResultType() override;
  // Fixed byte length of the result, -1 for a variable one.
  Integer ResultLength();
  void ClearCompiled() override;

  const AnsiString& Text() const { return FText; }
  bool IsComplex() const { return FIsComplex; }
  bool IgnoreCase() const { return FIgnoreCase; }
  // A change rebuilds the word list and compiles the text again.
  void SetIgnoreCase(bool AValue);
  bool WildcardMatch() const { return FWildcardMatch; }
  void SetWildcardMatch(bool AValue);
  TFieldTextMode TextMode() const { return FTextMode; }
  // Switches every text field variable; takes effect at the next record.
  void SetTextMode(TFieldTextMode AMode);
  // Converted text of the fields cut to their size in bytes (see
  // TStringFieldVar::CutToSize).
  void SetCutConvertedText(bool AValue);
  // The table's definition of the field (name compared upper-cased).
  TDbfFieldDef* FindFieldDef(std::string_view AName) const;
  // A filter's parser (set before the text): memo and Currency fields
  // enter too, and its messages about fields speak of the filter.
  bool ForFilter() const { return FForFilter; }
  // A filter's parser: memo and Currency fields, empty dates blank, float
  // errors raised, SUBSTR in characters.
  void SetForFilter(bool AValue);
  // The number of the record EvaluateRecord reads next, which a broken
  // memo block number is reported with (0 when unknown).
  void SetRecNo(Integer ARecNo) { FRecNo = ARecNo; }
  Integer FieldVarCount() const { return FFieldVars->Count(); }

 protected:
  void BuildWords() override;
  void ResolveUnknownName(const AnsiString& AName) override;
  AnsiString ExpressionText() override { return FText; }
  // Called after every successful parse.
  virtual void AfterParse(const AnsiString& AText) {}

 private:
  TFieldVar* FieldVar(Integer AIndex) const;

  TDbfFile* FTableFile;
  TStringList* FFieldVars;
  bool FIsComplex = false;
  TExprValueType FSingleFieldType = xtUnknown;
  bool FIgnoreCase = true;
  TFieldTextMode FTextMode = txRaw;
  bool FWildcardMatch = false;
  bool FForFilter = false;
  Integer FRecNo = 0;
  AnsiString FText;
};
