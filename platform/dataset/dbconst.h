// The message texts of the dataset layer, as the platform words them.
#pragma once

namespace DbMsg {
inline constexpr const char* SActiveDataset = "Operation cannot be performed on an active dataset";
inline constexpr const char* SInactiveDataset = "Operation cannot be performed on an inactive dataset";
inline constexpr const char* SDatasetReadOnly = "Dataset is read-only.";
inline constexpr const char* SDuplicateFieldName = "Duplicate fieldname : \"%s\"";
inline constexpr const char* SFieldNotFound = "Field not found : \"%s\"";
inline constexpr const char* SInvalidBookmark = "Invalid bookmark";
inline constexpr const char* SInvalidFieldKind = "%s : invalid field kind : ";
inline constexpr const char* SInvalidFieldSize = "Invalid field size : %d";
inline constexpr const char* SInvalidTypeConversion = "Invalid type conversion to %s in field %s";
inline constexpr const char* SNeedField = "Field %s is required, but not supplied.";
inline constexpr const char* SNeedFieldName = "Field needs a name";
inline constexpr const char* SNoDataset = "No dataset asssigned for field : \"%s\"";
inline constexpr const char* SNoSuchRecord = "Could not find the requested record.";
inline constexpr const char* SNotABoolean = "\"%s\" is not a valid boolean";
inline constexpr const char* SNotAFloat = "\"%s\" is not a valid float";
inline constexpr const char* SNotAnInteger = "\"%s\" is not a valid integer";
inline constexpr const char* SNotEditing =
    "Operation not allowed, dataset \"%s\" is not in an edit or insert state.";
inline constexpr const char* SParameterNotFound = "Parameter \"%s\" not found";
inline constexpr const char* SRangeError = "%f is not between %f and %f for %s";
inline constexpr const char* SReadOnlyField = "Field %s cannot be modified, it is read-only.";
inline constexpr const char* SUnidirectional = "Operation cannot be performed on an unidirectional dataset";
inline constexpr const char* SUnknownFieldType = "Unknown field type : %s";
inline constexpr const char* SInvalidDisplayValues = "\"%s\" are not valid boolean displayvalues";
inline constexpr const char* SCantSetAutoIncFields = "AutoInc Fields are read-only";
inline constexpr const char* SConnected = "Operation cannot be performed on a connected database";
inline constexpr const char* SNotConnected = "Operation cannot be performed on an disconnected database";
inline constexpr const char* SLookupInfoError = "Lookup information for field '%s' is incomplete";
inline constexpr const char* SInvalidCalcType = "Field '%s' cannot be a calculated or lookup field";
inline constexpr const char* SDuplicateName = "Duplicate name '%s' in %s";
inline constexpr const char* SIndexNotFound = "Index '%s' not found";
inline constexpr const char* SFieldIndexError = "Field index out of range";
inline constexpr const char* SIndexFieldMissing = "Cannot access index field '%s'";
inline constexpr const char* SErrNoDataset = "Missing (compatible) underlying dataset, can not open";
inline constexpr const char* SApplyRecNotSupported = "Applying updates is not supported by this TDataset descendent";
inline constexpr const char* SNoFieldIndexes = "No index currently active";
inline constexpr const char* SInvalidSearchFieldType = "Searching in fields of type %s is not supported";
inline constexpr const char* SDatasetEmpty = "The dataset is empty";
inline constexpr const char* SFieldIsNull = "The field is null";
inline constexpr const char* SStreamNotRecognised = "The data-stream format is not recognized";
inline constexpr const char* SNoReaderClassRegistered =
    "There is no TDatapacketReaderClass registered for this kind of data-stream";
inline constexpr const char* SErrNoFieldsDefined =
    "Can not create a dataset when there are no fielddefinitions or fields defined";
inline constexpr const char* SErrCircularDataSourceReferenceNotAllowed =
    "Circular datasource references are not allowed.";
inline constexpr const char* SMaxIndexes = "The maximum amount of indexes is reached";
inline constexpr const char* SDeletedRecord = "The record is deleted.";
inline constexpr const char* SInvalidVariant = "Invalid variant value";
inline constexpr const char* SFieldValueError = "Invalid value for field '%s'";
inline constexpr const char* SUnsupportedFieldType = "Fieldtype %s is not supported";
}  // namespace DbMsg
