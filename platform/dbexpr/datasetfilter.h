// Filter texts of datasets that keep their own rows (the buffered dataset
// and the SQL datasets on it) in the expression language: every name that
// is no word of the language is a field of the dataset, read in the
// dataset's filter state before each evaluation.
//
// Fields enter as their kinds: texts and memos (any length) as text,
// Smallint, Integer, Word and AutoInc as integers, Largeint as a large
// integer, floats as floats, Currency, BCD and exact decimals (FMTBcd) as
// exact decimals, dates and times as date-times, Booleans as Booleans.  A
// Null reads as the empty text, 0, False or the blank date-time (before
// every date).
#pragma once

#include "platform/dataset/db.h"

// Compiles the text over the dataset's fields (EParserException for a
// malformed text, EDatabaseError naming the field for a name that is no
// field of the dataset or a field of a kind no filter compares: blobs,
// bytes...).
TDataSetExpression* NewDataSetFilter(TDataSet* ADataSet, const AnsiString& AText, TFilterOptions AOptions);
