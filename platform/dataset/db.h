// The dataset layer: datasets, fields, field definitions, data sources and
// data links, parameters and connections, with the platform's class, member
// and enumeration names and its split between public operations and the
// hooks a dataset class overrides.
//
// A dataset keeps a ring of record buffers (at least ten, more when a data
// link asks for more): the buffers hold the records around the current one
// in the dataset's own layout, and the dataset class fills them through
// GetRecord (current, next or prior record of its cursor).  Navigation,
// editing and the events (Before/After, OnCalcFields, OnFilterRecord, the
// data links' notifications) are the layer's; storage, cursors, bookmarks
// and field values are the dataset class's.
//
// Field values pass between fields and the dataset as bytes in the field
// type's form (DataSize bytes): integers at their width, Boolean as a 16-bit
// value, floats as Double, BCD as Currency, text zero-terminated, dates in
// the native form of the record (ftDate and ftTime as 32-bit day and
// millisecond numbers, ftDateTime as milliseconds since the start of year 1)
// which GetFieldData/SetFieldData convert to and from TDateTime when the
// field asks for the non-native form.
//
// Errors are EDatabaseError with the platform's texts; those raised for a
// component carry its name: "Tab : Field not found : "X"".
//
// The layer is cut into headers of its own (dbevents, fielddefs, fields,
// dataset, datalinks, params, connection); this one includes them all.
#pragma once

#include "platform/dataset/fields.h"
#include "platform/dataset/dataset.h"
#include "platform/dataset/datalinks.h"
#include "platform/dataset/params.h"
#include "platform/dataset/connection.h"
