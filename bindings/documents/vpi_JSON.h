// The JSON bindings (TJSONImport, an optional importer the host hands
// over): the value classes, the parser, the enumerator with its TJSONEnum
// record, and the routines that make values or parse text.  The unit's
// start-up makes TJSONFloatNum the class of every float the library makes.
#pragma once

#include "core/vpi_binding.h"

class TVpRecordBuffer;

class TJSONImport : public TTableImporter {
  VP_CLASS(TJSONImport, TTableImporter)
 public:
  TJSONImport();
  void BeforeDestruction() override;
  const TBindingTable& Table() const override;
  // The one TJSONEnum record of this compilation, which every read of
  // TBaseJSONEnumerator.Current overwrites.
  TVpRecordBuffer* EnumRecord() const { return FEnumRecord; }

 private:
  TVpRecordBuffer* FEnumRecord;
};

// The unit's start-up and end: the float class.
void InitJSONUnit();
void DoneJSONUnit();
