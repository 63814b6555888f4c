// Stored component texts (the object text format forms, frames and data
// modules are kept in) and the reader that turns them into components.
//
//   object Form1: TForm1            "inherited" for a component that
//     Caption = 'Hello'#13#10        already exists, "inline" for a frame;
//     Font.Style = [fsBold]          the name and ": " may be left out;
//     Items.Strings = ( 'a' 'b' )    an optional [n] after the class is
//     Columns = < item Width = 5 end >   the child position (kept in the
//     Icon.Data = { 0A0B }               tree, not used by the reader)
//     OnClick = Button1Click
//     object Panel1: TPanel ... end
//   end
//
// Quoted text is UTF-8 as written; a #nnn code is a UTF-16 unit (two codes
// may make a surrogate pair).
//
// ParseObjectText checks the whole text first and gives a tree of objects,
// properties and values; a syntax error raises EParserError "<text> on line
// N".  TReader then builds the components: classes come from the class
// registry (platform/classes.h), properties are set through the type
// information, values that are no published property go to the class's
// DefineProperties, references to components are fixed up once everything
// is read, and Loaded runs last on every component read (the root first,
// then each component after the ones nested in it).  Errors while reading
// keep the platform's texts and end with " on line N": a property that
// cannot be set raises EReadError "Error reading Button1.Caption: <why> on
// line N", an unknown class EClassNotFound.
#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/classes/classes.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/types.h"

class TReader;
class TStream;
class TWriter;

// --- The parsed text -----------------------------------------------------------

// Kinds of stored values, with the platform's names and order.  The text
// gives integers as vaInt8..vaInt64 by their size, every float as
// vaExtended and every string as vaString.
enum TValueType {
  vaNull, vaList, vaInt8, vaInt16, vaInt32, vaExtended, vaString, vaIdent, vaFalse, vaTrue,
  vaBinary, vaSet, vaLString, vaNil, vaCollection, vaSingle, vaCurrency, vaDate, vaWString,
  vaInt64, vaUTF8String, vaUString, vaQWord
};

struct TObjTextProperty;

// One collection item: "item" followed by properties, up to "end".
struct TObjTextItem {
  Integer Line = 0;
  std::vector<TObjTextProperty> Properties;
};

struct TObjTextValue {
  TValueType ValueType = vaNull;
  // vaInt8..vaInt64 (a literal above the Int64 range wraps, as on the platform)
  Int64 IntValue = 0;
  // vaExtended
  Extended FloatValue = 0;
  // vaString: UTF-8 text; vaIdent, vaTrue, vaFalse, vaNil: the name as
  // written (dotted for a component path); vaBinary: the bytes
  AnsiString Text;
  // vaSet: the element names
  std::vector<AnsiString> Names;
  // vaList
  std::vector<TObjTextValue> Items;
  // vaCollection
  std::vector<TObjTextItem> CollectionItems;
};

struct TObjTextProperty {
  AnsiString Name;  // dotted path as written: "Font.Style"
  Integer Line = 0;
  TObjTextValue Value;
};

enum TFilerFlag { ffInherited, ffChildPos, ffInline };
using TFilerFlags = TSet<TFilerFlag>;

struct TObjTextObject {
  TFilerFlags Flags;
  AnsiString Name;  // may be empty
  AnsiString ClassName;
  Integer ChildPos = 0;  // with ffChildPos
  Integer Line = 0;
  std::vector<TObjTextProperty> Properties;
  std::vector<TObjTextObject> Children;
};

// Objects, lists and collections nest at most this deep.
inline constexpr Integer MaxObjTextDepth = 200;

// Parses a whole text (UTF-8, a byte order mark allowed); text after the
// root object's "end" is ignored, as on the platform.  Raises EParserError.
TObjTextObject ParseObjectText(std::string_view AText);

// --- Filers --------------------------------------------------------------------

using TReaderProc = std::function<void(TReader* AReader)>;
using TWriterProc = std::function<void(TWriter* AWriter)>;
using TStreamProc = std::function<void(TStream* AStream)>;

// What a class's DefineProperties talks to: it declares each value it
// stores beside its published properties, with the callbacks that read and
// write it.
class TFiler : public TObject {
  VP_CLASS(TFiler, TObject)
 public:
  // A value kept in the text's own notation ("Strings = ( 'a' 'b' )",
  // "left = 10"): AReadData reads it through the TReader calls.
  virtual void DefineProperty(const AnsiString& AName, const TReaderProc& AReadData,
                              const TWriterProc& AWriteData, bool AHasData) = 0;
  // Binary data ("Data = { 0A0B }"): AReadData gets a stream holding the
  // bytes, positioned at the start.
  virtual void DefineBinaryProperty(const AnsiString& AName, const TStreamProc& AReadData,
                                    const TStreamProc& AWriteData, bool AHasData) = 0;
};

// --- The reader ----------------------------------------------------------------

// AInstance's property APropInfo is an event given the method AMethodName;
// set AHandled when the handler has set the property.
using TSetMethodPropertyEvent =
    std::function<void(TReader* AReader, TPersistent* AInstance, const TPropInfo* APropInfo,
                       const AnsiString& AMethodName, bool& AHandled)>;
// A string property is about to be set to AContent (which may be changed).
using TReadWriteStringPropertyEvent =
    std::function<void(TObject* ASender, TPersistent* AInstance, const TPropInfo* APropInfo,
                       AnsiString& AContent)>;
// No registered component class has the name: the handler may give one.
using TFindComponentClassEvent =
    std::function<void(TReader* AReader, const AnsiString& AClassName, TClass& AComponentClass)>;
// The reader is about to create a component of AComponentClass: the handler
// may create it (owned by AReader->Owner()) and give it in AComponent.
using TCreateComponentEvent =
    std::function<void(TReader* AReader, TClass AComponentClass, TComponent*& AComponent)>;
// AInstance has no property APropName (AIsPath: a part of a dotted path);
// set ASkip to go on without it.
using TPropertyNotFoundEvent =
    std::function<void(TReader* AReader, TPersistent* AInstance, const AnsiString& APropName,
                       bool AIsPath, bool& ASkip)>;

class TReader : public TFiler {
  VP_CLASS(TReader, TFiler)
 public:
  explicit TReader(AnsiString AText) : FText(std::move(AText)) {}

  // Parses the text and reads it into ARoot, an existing component: its name
  // is set from the text (when given; "_1", "_2"... is added while
  // FindGlobalComponent knows another root of that name) and the components of the text are
  // created with ARoot (or the component a GetChildOwner names) as owner.
  // While reading, every component read has csLoading, and csReading while
  // its own block is read.  On an error, the components already made stay
  // with their owner, none of them keeps csLoading or csReading and no
  // Loaded is called.
  TComponent* ReadRootComponent(TComponent* ARoot);

  TSetMethodPropertyEvent OnSetMethodProperty;
  TReadWriteStringPropertyEvent OnReadStringProperty;
  TFindComponentClassEvent OnFindComponentClass;
  TCreateComponentEvent OnCreateComponent;
  TPropertyNotFoundEvent OnPropertyNotFound;

  TComponent* Root() const { return FRoot; }
  // The owner and parent of the components being created.
  TComponent* Owner() const { return FOwner; }
  TComponent* Parent() const { return FParent; }

  void DefineProperty(const AnsiString& AName, const TReaderProc& AReadData,
                      const TWriterProc& AWriteData, bool AHasData) override;
  void DefineBinaryProperty(const AnsiString& AName, const TStreamProc& AReadData,
                            const TStreamProc& AWriteData, bool AHasData) override;

  // Reading the value of a property defined with DefineProperty.  A value of
  // another kind, or none left, raises EReadError.
  // The kind of the next value; vaNull at the end of a list.
  TValueType NextValue() const;
  void ReadListBegin();
  void ReadListEnd();
  bool EndOfList() const;
  AnsiString ReadString();
  AnsiString ReadIdent();
  // vaInt8..vaInt32 only.
  Integer ReadInteger();
  Int64 ReadInt64();
  // An integer or a float.
  Extended ReadFloat();
  bool ReadBoolean();
  void SkipValue();

 private:
  struct TFixup {
    TPersistent* Instance;
    const TPropInfo* PropInfo;
    AnsiString Reference;
    TComponent* Scope;      // the owner the reference is looked for first
    TComponent* Component;  // the component being read (the fixup goes with it)
    AnsiString ErrorName;
    AnsiString Path;
    Integer Line;
  };

  void Watch(TComponent* AComponent);
  void ReadComponent(const TObjTextObject& AObject);
  void ReadComponentBody(TComponent* AComponent, const TObjTextObject& AObject);
  TClass FindComponentClass(const AnsiString& AClassName, Integer ALine);
  void ReadProperty(TPersistent* AInstance, const AnsiString& AErrorName,
                    const TObjTextProperty& AProp);
  void ReadPropertyPath(TPersistent* AInstance, const AnsiString& AErrorName,
                        const TObjTextProperty& AProp);
  void ReadPropValue(TPersistent* AInstance, const TPropInfo* APropInfo,
                     const TObjTextValue& AValue, const AnsiString& AErrorName,
                     const TObjTextProperty& AProp);
  void ReadCollection(TCollection* ACollection, const TObjTextValue& AValue);
  bool PropertyNotFound(TPersistent* AInstance, const AnsiString& AName, bool AIsPath);
  void FixupReferences();
  TComponent* FindReference(const AnsiString& AReference, TComponent* AScope) const;
  // A component read was freed: it leaves the lists.
  void Forget(TComponent* AComponent);
  // Loaded of every component read, inside one loaded pass.
  void CallLoaded();
  // Ends reading: the watch on the components goes.
  void Finish();
  // Adds " on line N" to an error's message, once.
  void Locate(Exception* AError, Integer ALine);
  // Raises EReadError "Error reading <name>.<path>: <message of AError>".
  [[noreturn]] void RaisePropertyError(const Exception* AError, const AnsiString& AErrorName,
                                       const AnsiString& APath, Integer ALine);
  const TObjTextValue& Current() const;
  void Advance();

  AnsiString FText;
  TComponent* FRoot = nullptr;
  TComponent* FOwner = nullptr;
  TComponent* FParent = nullptr;
  TComponent* FCurrent = nullptr;  // the component whose block is read
  // Gets a free notification from every component read.
  TComponent* FWatcher = nullptr;
  std::unordered_set<TComponent*> FWatched;
  // Every component read, in the order reading began; and in the order
  // Loaded runs.  A component freed meanwhile is left as nil.
  std::vector<TComponent*> FComponents;
  std::vector<TComponent*> FLoaded;
  std::vector<TFixup> FFixups;
  const Exception* FLocated = nullptr;
  // The value DefineProperties may read: its name, whether a definition
  // took it, and the cursor over it (the value, then the open lists).
  AnsiString FPropName;
  bool FPropFound = false;
  const TObjTextValue* FValue = nullptr;
  struct TListPos {
    const TObjTextValue* List;
    std::size_t Index;
  };
  std::vector<TListPos> FLists;
};

// Reads AText into ARoot with a reader without handlers; gives ARoot.
TComponent* ReadComponentFromText(const AnsiString& AText, TComponent* ARoot);

// --- Integer constants known by name ------------------------------------------
// An integer property of a type registered here may be given by name in a
// text ("Color = clBtnFace").

using TIdentToInt = bool (*)(const AnsiString& AIdent, LongInt& AInt);
using TIntToIdent = bool (*)(LongInt AInt, AnsiString& AIdent);
struct TIdentMapEntry {
  LongInt Value;
  const char* Name;
};
void RegisterIntegerConsts(const TTypeInfo* AIntegerType, TIdentToInt AIdentToInt,
                           TIntToIdent AIntToIdent);
// nil when the type has no registered names.
TIdentToInt FindIdentToInt(const TTypeInfo* AIntegerType);
TIntToIdent FindIntToIdent(const TTypeInfo* AIntegerType);
// Look-ups in a table of names (ASCII case-insensitive).
bool IdentToInt(std::string_view AIdent, LongInt& AInt, std::span<const TIdentMapEntry> AMap);
bool IntToIdent(LongInt AInt, AnsiString& AIdent, std::span<const TIdentMapEntry> AMap);

// --- Components of other roots ---------------------------------------------------
// A reference the root being read does not resolve ("DataModule1.Table1")
// is looked for among the components these functions know (forms and data
// modules by name); a reference nothing resolves leaves the property as it
// was, as on the platform.

using TFindGlobalComponent = TComponent* (*)(const AnsiString& AName);
void RegisterFindGlobalComponentProc(TFindGlobalComponent AFindProc);
void UnregisterFindGlobalComponentProc(TFindGlobalComponent AFindProc);
// The first component a registered function finds; nil when none.
TComponent* FindGlobalComponent(const AnsiString& AName);
