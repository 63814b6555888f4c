// The dataset layer's common ground: the classes' forward declarations,
// its errors and the types of its events.
#pragma once

#include <functional>
#include <vector>

#include "platform/classes/classes.h"
#include "platform/classes/lists.h"
#include "platform/classes/streams.h"
#include "platform/dataset/dbconst.h"
#include "platform/dataset/dbtypes.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/methods.h"
#include "platform/rtl/variants.h"

class TDataSet;
class TField;
class TFields;
class TFieldDef;
class TFieldDefs;
class TDataSource;
class TDataLink;
class TLookupList;

VP_EXCEPTION(EUpdateError, EDatabaseError)

// Raises EDatabaseError with AMessage, prefixed by the component's name and
// " : " when a component with a name is given (a field: by its field name).
[[noreturn]] void DatabaseError(const AnsiString& AMessage, TComponent* AComponent = nullptr);
[[noreturn]] void DatabaseErrorFmt(const AnsiString& AFormat, std::initializer_list<TVarRec> AArgs,
                                   TComponent* AComponent = nullptr);

// --- Events -----------------------------------------------------------------------------

// The mark a column title shows after a click sorted its dataset
// (smUnchanged: the dataset kept its order, the mark stays as it was).
enum TSortMark { smUnchanged, smAscending, smDescending };

using TDataSetNotifyEvent = TMethodPtr<void(TDataSet* DataSet)>;
using TDataSetErrorEvent = TMethodPtr<void(TDataSet* DataSet, EDatabaseError* E, TDataAction& DataAction)>;
using TFilterRecordEvent = TMethodPtr<void(TDataSet* DataSet, bool& Accept)>;
using TFieldNotifyEvent = TMethodPtr<void(TField* Sender)>;
using TFieldGetTextEvent = TMethodPtr<void(TField* Sender, AnsiString& Text, bool DisplayText)>;
using TFieldSetTextEvent = TMethodPtr<void(TField* Sender, const AnsiString& Text)>;
using TDataChangeEvent = TMethodPtr<void(TObject* Sender, TField* Field)>;
using TLoginEvent = TMethodPtr<void(TObject* Sender, const AnsiString& Username, const AnsiString& Password)>;

VP_METHOD_TYPE(TDataSetNotifyEvent, {"DataSet", "TDataSet", {pfAddress}})
VP_METHOD_TYPE(TDataSetErrorEvent, {"DataSet", "TDataSet", {pfAddress}},
               {"E", "EDatabaseError", {pfAddress}}, {"DataAction", "TDataAction", {pfVar}})
VP_METHOD_TYPE(TFilterRecordEvent, {"DataSet", "TDataSet", {pfAddress}}, {"Accept", "Boolean", {pfVar}})
VP_METHOD_TYPE(TFieldNotifyEvent, {"Sender", "TField", {pfAddress}})
VP_METHOD_TYPE(TFieldGetTextEvent, {"Sender", "TField", {pfAddress}}, {"aText", "AnsiString", {pfVar}},
               {"DisplayText", "Boolean", {}})
VP_METHOD_TYPE(TFieldSetTextEvent, {"Sender", "TField", {pfAddress}}, {"aText", "AnsiString", {pfConst}})
VP_METHOD_TYPE(TDataChangeEvent, {"Sender", "TObject", {pfAddress}}, {"Field", "TField", {pfAddress}})
VP_METHOD_TYPE(TLoginEvent, {"Sender", "TObject", {pfAddress}}, {"Username", "AnsiString", {pfConst}},
               {"Password", "AnsiString", {pfConst}})
