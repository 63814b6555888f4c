// Types of the dataset layer shared by the datasets and the database engines:
// the enumerations with the platform's names and ordinals (stored texts,
// error messages and scripts see them as numbers), with their type
// information, and the small value types of the record machinery.
#pragma once

#include <vector>

#include "platform/rtl/rtti.h"
#include "platform/rtl/types.h"

// The platform declares the enumerations of the dataset layer four bytes
// wide.
enum TFieldType : Integer {
  ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency, ftBCD,
  ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo, ftGraphic,
  ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar, ftWideString,
  ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob, ftVariant,
  ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar, ftWideMemo
};
VP_ENUM_TYPE(TFieldType, ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat,
             ftCurrency, ftBCD, ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob,
             ftMemo, ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor,
             ftFixedChar, ftWideString, ftLargeint, ftADT, ftArray, ftReference, ftDataSet,
             ftOraBlob, ftOraClob, ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp,
             ftFMTBcd, ftFixedWideChar, ftWideMemo)
// The field type's name ("ftString"); empty for a value outside the type.
AnsiString FieldTypeName(TFieldType AType);

// The blob types: the field types from ftBlob on.
using TBlobType = TFieldType;
// Type information of the subrange ftBlob..ftWideMemo.
const TTypeInfo* TypeInfoTBlobType();

enum TIndexOption : Integer {
  ixPrimary, ixUnique, ixDescending, ixCaseInsensitive, ixExpression, ixNonMaintained
};
VP_ENUM_TYPE(TIndexOption, ixPrimary, ixUnique, ixDescending, ixCaseInsensitive, ixExpression,
             ixNonMaintained)
using TIndexOptions = TSet<TIndexOption>;
VP_SET_TYPE(TIndexOptions, TIndexOption)

enum TDataSetState : Integer {
  dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields, dsFilter, dsNewValue,
  dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening, dsRefreshFields
};
VP_ENUM_TYPE(TDataSetState, dsInactive, dsBrowse, dsEdit, dsInsert, dsSetKey, dsCalcFields,
             dsFilter, dsNewValue, dsOldValue, dsCurValue, dsBlockRead, dsInternalCalc, dsOpening,
             dsRefreshFields)

enum TDataEvent : Integer {
  deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll, deLayoutChange,
  deUpdateRecord, deUpdateState, deCheckBrowseMode, dePropertyChange, deFieldListChange,
  deFocusControl, deParentScroll, deConnectChange, deReconcileError, deDisabledStateChange
};
VP_ENUM_TYPE(TDataEvent, deFieldChange, deRecordChange, deDataSetChange, deDataSetScroll,
             deLayoutChange, deUpdateRecord, deUpdateState, deCheckBrowseMode, dePropertyChange,
             deFieldListChange, deFocusControl, deParentScroll, deConnectChange,
             deReconcileError, deDisabledStateChange)

enum TUpdateStatus : Integer { usUnmodified, usModified, usInserted, usDeleted };
VP_ENUM_TYPE(TUpdateStatus, usUnmodified, usModified, usInserted, usDeleted)
using TUpdateStatusSet = TSet<TUpdateStatus>;
VP_SET_TYPE(TUpdateStatusSet, TUpdateStatus)

enum TUpdateAction : Integer { uaFail, uaAbort, uaSkip, uaRetry, uaApplied };
VP_ENUM_TYPE(TUpdateAction, uaFail, uaAbort, uaSkip, uaRetry, uaApplied)

enum TUpdateMode : Integer { upWhereAll, upWhereChanged, upWhereKeyOnly };
VP_ENUM_TYPE(TUpdateMode, upWhereAll, upWhereChanged, upWhereKeyOnly)

enum TUpdateKind : Integer { ukModify, ukInsert, ukDelete };
VP_ENUM_TYPE(TUpdateKind, ukModify, ukInsert, ukDelete)

enum TFieldKind : Integer { fkData, fkCalculated, fkLookup, fkInternalCalc };
VP_ENUM_TYPE(TFieldKind, fkData, fkCalculated, fkLookup, fkInternalCalc)
using TFieldKinds = TSet<TFieldKind>;
VP_SET_TYPE(TFieldKinds, TFieldKind)

enum TParamType : Integer { ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult };
VP_ENUM_TYPE(TParamType, ptUnknown, ptInput, ptOutput, ptInputOutput, ptResult)
using TParamTypes = TSet<TParamType>;
VP_SET_TYPE(TParamTypes, TParamType)

// What an OnPostError, OnEditError or OnDeleteError handler hands back.  A
// handler may leave any 32-bit value; the dataset treats values it does not
// know as daFail.
enum TDataAction : Integer { daFail, daAbort, daRetry };
VP_ENUM_TYPE(TDataAction, daFail, daAbort, daRetry)

enum TBlobStreamMode : Integer { bmRead, bmWrite, bmReadWrite };
VP_ENUM_TYPE(TBlobStreamMode, bmRead, bmWrite, bmReadWrite)

enum TLocateOption : Integer { loCaseInsensitive, loPartialKey };
VP_ENUM_TYPE(TLocateOption, loCaseInsensitive, loPartialKey)
using TLocateOptions = TSet<TLocateOption>;
VP_SET_TYPE(TLocateOptions, TLocateOption)

enum TFilterOption : Integer { foCaseInsensitive, foNoPartialCompare };
VP_ENUM_TYPE(TFilterOption, foCaseInsensitive, foNoPartialCompare)
using TFilterOptions = TSet<TFilterOption>;
VP_SET_TYPE(TFilterOptions, TFilterOption)

// The elements of TResyncMode; the platform gives their enumeration no name.
enum TResyncModeItem : Integer { rmExact, rmCenter };
VP_ENUM_TYPE_NAMED(TResyncModeItem, "", rmExact, rmCenter)
using TResyncMode = TSet<TResyncModeItem>;
VP_SET_TYPE(TResyncMode, TResyncModeItem)

enum TDataPacketFormat : Integer { dfBinary, dfXML, dfXMLUTF8, dfAny, dfDefault };
VP_ENUM_TYPE(TDataPacketFormat, dfBinary, dfXML, dfXMLUTF8, dfAny, dfDefault)

// Scoped: the type information's parameter flags have a pfHidden too.
enum class TProviderFlag : Integer {
  pfInUpdate, pfInWhere, pfInKey, pfHidden, pfRefreshOnInsert, pfRefreshOnUpdate
};
VP_ENUM_TYPE(TProviderFlag, pfInUpdate, pfInWhere, pfInKey, pfHidden, pfRefreshOnInsert,
             pfRefreshOnUpdate)
using TProviderFlags = TSet<TProviderFlag>;
VP_SET_TYPE(TProviderFlags, TProviderFlag)

// TAlignment (a field's alignment) is the one of platform/classes/classes.h.

enum TFieldAttribute : Integer {
  faHiddenCol, faReadonly, faRequired, faLink, faUnNamed, faFixed
};
VP_ENUM_TYPE(TFieldAttribute, faHiddenCol, faReadonly, faRequired, faLink, faUnNamed, faFixed)
using TFieldAttributes = TSet<TFieldAttribute>;
VP_SET_TYPE(TFieldAttributes, TFieldAttribute)

// --- The record machinery ----------------------------------------------------------------

// A record buffer: bytes whose layout the dataset class decides.
using TRecordBuffer = Byte*;
enum TGetMode { gmCurrent, gmNext, gmPrior };
enum TGetResult { grOK, grBOF, grEOF, grError };
enum TBookmarkFlag : Integer { bfCurrent, bfBOF, bfEOF, bfInserted };
// What the in-memory datasets keep after a record's data in its buffer: the
// bookmark (4 bytes), then the bookmark flag (4 bytes).
inline constexpr Integer kRecInfoSize = 8;
// A bookmark: the bytes a dataset gives to find a record again (empty: none).
using TBookmark = std::vector<Byte>;
using TBytes = std::vector<Byte>;
