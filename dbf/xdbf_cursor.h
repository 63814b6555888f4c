// The cursor through which the dataset walks a table: the abstract
// TVirtualCursor over a paged file (physical order: TDbfCursor).
#pragma once

#include "dbf/xdbf_pgfile.h"

class TVirtualCursor : public TObject {
  VP_CLASS(TVirtualCursor, TObject)
 public:
  explicit TVirtualCursor(TPagedFile* AFile) : FFile(AFile) {}
  TPagedFile* File() const { return FFile; }

  virtual Integer GetPhysicalRecNo() = 0;
  virtual Integer GetSequentialRecNo() = 0;
  virtual Integer GetSequentialRecordCount() = 0;
  virtual void SetPhysicalRecNo(Integer ARecNo) = 0;
  virtual void SetSequentialRecNo(Integer ARecNo) = 0;
  // Moves on; whether the cursor now stands on a record.
  virtual bool Next() = 0;
  virtual bool Prev() = 0;
  // Before the first record; after the last one.
  virtual void First() = 0;
  virtual void Last() = 0;

 private:
  TPagedFile* FFile;
};
