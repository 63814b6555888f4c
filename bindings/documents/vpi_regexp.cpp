/*
 * Makes the regular-expression engine callable from scripts, both as standalone routines and as a
 * class with members. Each table row pairs a declaration in script syntax with a stub that takes
 * the arguments out of TArgs by position, calls the engine and hands the result back as a Variant.
 * Members whose signatures need no special handling go through the generic MemberGetter,
 * MemberSetter and MemberStub templates; the rest have handwritten stubs. The routine and class
 * tables meet in kTable, from which the importer is built.
 */
#include "bindings/documents/vpi_regexp.h"

#include "platform/classes/lists.h"
#include "platform/regexpr/regexpr.h"

namespace {

// Argument indexes are zero-based and follow the order in the script declaration. The trailing
// underscore keeps the stub's name apart from the engine function, so the call inside does not
// name the stub itself.
Variant ExecRegExpr_(TArgs& A) { return ExecRegExpr(A.Str(0), A.Str(1)); }
// The pieces go into the list the script passes as its third argument; the stub neither creates
// nor frees it. As a procedure it has no result, hence the empty Variant.
Variant SplitRegExpr_(TArgs& A) {
  SplitRegExpr(A.Str(0), A.Str(1), A.Obj<TStrings>(2));
  return Variant();
}
Variant ReplaceRegExpr_(TArgs& A) { return ReplaceRegExpr(A.Str(0), A.Str(1), A.Str(2), A.Bool(3)); }
Variant RegExprSubExpressions_(TArgs& A) { return RegExprSubExpressions(A.Str(0), A.Obj<TStrings>(1), A.Bool(2)); }

// The number closing each row is the parameter count, counting names that share a type separately:
// "const ARegExpr, AInputStr: string; APieces: TStrings" gives 3, read by the stub as indexes 0 to
// 2. Change the declaration, the count and the stub together.
const TMemberRow kRoutines[] = {
    MethodRow<&ExecRegExpr_>("function ExecRegExpr(const ARegExpr, AInputStr: string): boolean", 2),
    MethodRow<&SplitRegExpr_>("procedure SplitRegExpr(const ARegExpr, AInputStr: string; APieces: TStrings)", 3),
    MethodRow<&ReplaceRegExpr_>(
        "function ReplaceRegExpr(const ARegExpr, AInputStr, AReplaceStr: string; AUseSubstitution: boolean): string",
        4),
    MethodRow<&RegExprSubExpressions_>(
        "function RegExprSubExpressions(const ARegExpr: string; ASubExprs: TStrings; AExtendedSyntax: boolean): "
        "LongInt",
        3),
};

Variant CompilerErrorPos(TRegExpr& Self) { return ResultOf<Int64>(Self.CompilerErrorPos()); }
// For an indexed property the index arrives as argument 0, whereas a plain getter such as
// CompilerErrorPos receives only the object.
Variant MatchPos(TRegExpr& Self, TArgs& A) { return ResultOf<Int64>(Self.MatchPos(A.Int(0))); }
Variant MatchLen(TRegExpr& Self, TArgs& A) { return ResultOf<Int64>(Self.MatchLen(A.Int(0))); }
Variant Match(TRegExpr& Self, TArgs& A) { return Self.Match(A.Int(0)); }
// Ends in the same engine call as ExecPos, but reads the offset as 64 bits and narrows it to
// Integer first. Neither stub passes a subject string, so the object must already hold one, for
// example from InputString.
Variant ExecOffset(TRegExpr& Self, TArgs& A) { return Self.ExecPos(static_cast<Integer>(A.Int64(0))); }
Variant ExecPos(TRegExpr& Self, TArgs& A) { return Self.ExecPos(A.Int(0)); }
// The expression comes from the object, so the text is argument 0 and the list argument 1, one
// lower than in SplitRegExpr_.
Variant Split(TRegExpr& Self, TArgs& A) {
  Self.Split(A.Str(0), A.Obj<TStrings>(1));
  return Variant();
}

// A PropertyRow with a getter and a setter is writable; SubExprMatchCount and CompilerErrorPos
// name only a getter. The cast on Exec selects the overload taking a string, because a template
// argument must identify a single function.
const TMemberRow kRegExprMembers[] = {
    PropertyRow<&MemberGetter<&TRegExpr::Expression>, &MemberSetter<&TRegExpr::SetExpression>>("Expression",
                                                                                                  "string"),
    PropertyRow<&MemberGetter<&TRegExpr::ModifierStr>, &MemberSetter<&TRegExpr::SetModifierStr>>("ModifierStr",
                                                                                                    "string"),
    PropertyRow<&MemberGetter<&TRegExpr::ModifierI>, &MemberSetter<&TRegExpr::SetModifierI>>("ModifierI", "Boolean"),
    PropertyRow<&MemberGetter<&TRegExpr::ModifierR>, &MemberSetter<&TRegExpr::SetModifierR>>("ModifierR", "Boolean"),
    PropertyRow<&MemberGetter<&TRegExpr::ModifierS>, &MemberSetter<&TRegExpr::SetModifierS>>("ModifierS", "Boolean"),
    PropertyRow<&MemberGetter<&TRegExpr::ModifierG>, &MemberSetter<&TRegExpr::SetModifierG>>("ModifierG", "Boolean"),
    PropertyRow<&MemberGetter<&TRegExpr::ModifierM>, &MemberSetter<&TRegExpr::SetModifierM>>("ModifierM", "Boolean"),
    PropertyRow<&MemberGetter<&TRegExpr::ModifierX>, &MemberSetter<&TRegExpr::SetModifierX>>("ModifierX", "boolean"),
    PropertyRow<&MemberGetter<&TRegExpr::InputString>, &MemberSetter<&TRegExpr::SetInputString>>("InputString",
                                                                                                    "string"),
    PropertyRow<&MemberGetter<&TRegExpr::SubExprMatchCount>>("SubExprMatchCount", "Integer"),
    PropertyRow<&CompilerErrorPos>("CompilerErrorPos", "LongInt"),
    PropertyRow<&MemberGetter<&TRegExpr::SpaceChars>, &MemberSetter<&TRegExpr::SetSpaceChars>>("SpaceChars",
                                                                                                  "string"),
    PropertyRow<&MemberGetter<&TRegExpr::WordChars>, &MemberSetter<&TRegExpr::SetWordChars>>("WordChars", "string"),
    PropertyRow<&MemberGetter<&TRegExpr::LineSeparators>, &MemberSetter<&TRegExpr::SetLineSeparators>>(
        "LineSeparators", "string"),
    PropertyRow<&MemberGetter<&TRegExpr::LinePairedSeparator>, &MemberSetter<&TRegExpr::SetLinePairedSeparator>>(
        "LinePairedSeparator", "string"),
    IndexedRow<&MatchPos>("MatchPos", "LongInt", "Integer"),
    IndexedRow<&MatchLen>("MatchLen", "LongInt", "Integer"),
    IndexedRow<&Match>("Match", "string", "integer"),
    MethodRow<&MemberStub<static_cast<bool (TRegExpr::*)(const AnsiString&)>(&TRegExpr::Exec)>>(
        "function Exec(const AInputString: string): boolean", 1),
    MethodRow<&ExecOffset>("function ExecOffset(AOffset: LongInt): boolean", 1),
    MethodRow<&MemberStub<&TRegExpr::ExecNext>>("function ExecNext: boolean", 0),
    MethodRow<&ExecPos>("function ExecPos(AOffset: LongInt): boolean", 1),
    MethodRow<&MemberStub<&TRegExpr::Substitute>>("function Substitute(const ATemplate: string): string", 1),
    MethodRow<&Split>("procedure Split (AInputStr: string; APieces: TStrings)", 2),
    MethodRow<&MemberStub<&TRegExpr::Replace>>(
        "function Replace (AInputStr: string; const AReplaceStr: string; AUseSubstitution: boolean): string", 3),
    MethodRow<&MemberStub<&TRegExpr::LastError>>("function LastError: integer", 0),
    MethodRow<&MemberStub<&TRegExpr::Compile>>("procedure Compile", 0),
    MethodRow<&MemberStub<&TRegExpr::Dump>>("function Dump: string", 0),
};

// TRegExpr.Create: the engine's own constructor, with its defaults.
TObject* NewRegExpr(TClass AClass) {
  // The comparison is exact, so a class derived from TRegExpr gets nullptr here rather than a
  // plain TRegExpr.
  return AClass == TRegExpr::StaticClass() ? new TRegExpr() : nullptr;
}

// Ties the member table and the creation function to TRegExpr; a new member needs only a row in
// kRegExprMembers to be reached from here.
const TClassRow kClasses[] = {ClassRow<TRegExpr>("", kRegExprMembers, &NewRegExpr)};

const TBindingTable kTable{.Classes = kClasses, .Routines = kRoutines};

}  // namespace

// Stands outside the unnamed namespace to match the importer declared in the header, while the
// tables and stubs stay local to this unit.
VP_IMPLEMENT_TABLE_IMPORTER(TRegExprImport, kTable)
