// Streams: the abstract TStream and its handle, file, memory and string
// kinds, with the platform's names, modes and error texts.
//
// Positions and sizes are 64-bit.  Counts passed to Read/Write that are
// negative transfer nothing.  Destructors never throw.
#pragma once

#include <memory>

#include "platform/rtl/encoding.h"
#include "platform/rtl/objects.h"
#include "platform/rtl/rtti.h"
#include "platform/rtl/types.h"

using THandle = LongInt;

VP_ENUM(TSeekOrigin, soBeginning, soCurrent, soEnd)
// The older Word origins of Seek(Offset, Origin).
inline constexpr Word soFromBeginning = 0;
inline constexpr Word soFromCurrent = 1;
inline constexpr Word soFromEnd = 2;

// File open modes: one access value or fmCreate, or-ed with one share value.
inline constexpr Word fmCreate = 0xFF00;
inline constexpr Word fmOpenRead = 0x0000;
inline constexpr Word fmOpenWrite = 0x0001;
inline constexpr Word fmOpenReadWrite = 0x0002;
inline constexpr Word fmShareCompat = 0x0000;
inline constexpr Word fmShareExclusive = 0x0010;
inline constexpr Word fmShareDenyWrite = 0x0020;
inline constexpr Word fmShareDenyRead = 0x0030;
inline constexpr Word fmShareDenyNone = 0x0040;

class TStream : public TObject {
  VP_CLASS(TStream, TObject)
 public:
  // Copy up to ACount bytes; the number transferred (0 at the end).
  virtual Int64 Read(void* ABuffer, Int64 ACount) = 0;
  virtual Int64 Write(const void* ABuffer, Int64 ACount) = 0;
  // The new position, or -1 when the move is refused.
  virtual Int64 Seek(Int64 AOffset, TSeekOrigin AOrigin) = 0;
  Int64 Seek(Int64 AOffset, Word AOrigin);

  Int64 Position() { return Seek(0, soCurrent); }
  void SetPosition(Int64 APos) { Seek(APos, soBeginning); }
  // By default measured by seeking to the end and back.
  virtual Int64 Size();
  // Does nothing here.
  virtual void SetSize(Int64 ANewSize);

  // Raise EReadError / EWriteError unless all ACount bytes are transferred.
  void ReadBuffer(void* ABuffer, Int64 ACount);
  void WriteBuffer(const void* ABuffer, Int64 ACount);
  // Copies ACount bytes from the source's position; ACount 0 copies the
  // whole source from its start.  The number of bytes copied.
  Int64 CopyFrom(TStream* ASource, Int64 ACount);

  // Little-endian integers.
  Byte ReadByte();
  Word ReadWord();
  DWord ReadDWord();
  QWord ReadQWord();
  void WriteByte(Byte AValue);
  void WriteWord(Word AValue);
  void WriteDWord(DWord AValue);
  void WriteQWord(QWord AValue);
  // A 32-bit little-endian length followed by the bytes.
  AnsiString ReadAnsiString();
  void WriteAnsiString(const AnsiString& AValue);
};

// The bytes from the stream's position to its end.
AnsiString StreamRemainder(TStream* AStream);

// A stream over an operating-system file handle it does not own.
class THandleStream : public TStream {
  VP_CLASS(THandleStream, TStream)
 public:
  explicit THandleStream(THandle AHandle) : FHandle(AHandle) {}
  THandle Handle() const { return FHandle; }

  Int64 Read(void* ABuffer, Int64 ACount) override;
  Int64 Write(const void* ABuffer, Int64 ACount) override;
  Int64 Seek(Int64 AOffset, TSeekOrigin AOrigin) override;
  using TStream::Seek;
  // Truncates or extends the file and moves the position to the new end;
  // raises EInOutError when the handle refuses.
  void SetSize(Int64 ANewSize) override;

 protected:
  THandle FHandle;
};

// A file opened by name; the handle is closed when the stream is freed.
// Raises EFCreateError (mode fmCreate) or EFOpenError (any other mode, one
// with fmCreate and share flags too) with the system's reason.  A share
// mode that cannot be had now fails at once.
class TFileStream : public THandleStream {
  VP_CLASS(TFileStream, THandleStream)
 public:
  TFileStream(const AnsiString& AFileName, Word AMode);
  ~TFileStream() override;
  const AnsiString& FileName() const { return FFileName; }

 private:
  AnsiString FFileName;
};

// A stream over a block of memory.
class TCustomMemoryStream : public TStream {
  VP_CLASS(TCustomMemoryStream, TStream)
 public:
  void* Memory() const { return FMemory; }
  Int64 Size() override { return FSize; }
  Int64 Read(void* ABuffer, Int64 ACount) override;
  Int64 Seek(Int64 AOffset, TSeekOrigin AOrigin) override;
  using TStream::Seek;
  // Write the whole block (whatever the position) to a stream or file.
  void SaveToStream(TStream* AStream);
  void SaveToFile(const AnsiString& AFileName);

 protected:
  void SetPointer(void* AMemory, Int64 ASize);

  Byte* FMemory = nullptr;
  Int64 FSize = 0;
  // May lie past the end (reads there give nothing) or before the start
  // (reads and writes there transfer nothing).
  Int64 FPosition = 0;
};

// A growable memory block owned by the stream.
class TMemoryStream : public TCustomMemoryStream {
  VP_CLASS(TMemoryStream, TCustomMemoryStream)
 public:
  TMemoryStream() = default;
  ~TMemoryStream() override;

  // Frees the block: size, capacity and position 0.
  void Clear();
  // Replace the contents with the whole of a stream (read from its start)
  // or file; the position is kept.
  void LoadFromStream(TStream* AStream);
  void LoadFromFile(const AnsiString& AFileName);
  // Growing fills with zeros; a negative size counts as 0.  The position is
  // kept, or moved back to the new end.
  void SetSize(Int64 ANewSize) override;
  Int64 Write(const void* ABuffer, Int64 ACount) override;
  Int64 Capacity() const { return FCapacity; }
  // Gives back the memory past the size: a small stream kept among many
  // then holds its bytes alone (growth goes on in whole blocks).
  void Fit();

 private:
  void Reserve(Int64 ANeeded);
  Int64 FCapacity = 0;
};

// A memory stream holding a text in an encoding (UTF-8 unless given): its
// bytes are the encoded text, and its strings are read and written through
// the encoding.
class TStringStream : public TMemoryStream {
  VP_CLASS(TStringStream, TMemoryStream)
 public:
  TStringStream() = default;
  explicit TStringStream(const AnsiString& AString) : TStringStream(AString, nullptr, false) {}
  // AEncoding nil: UTF-8.  With AOwnsEncoding the stream takes the encoding
  // over (a standard one excepted): it frees it, and nobody else may.
  TStringStream(const AnsiString& AString, TEncoding* AEncoding, bool AOwnsEncoding);
  void BeforeDestruction() override;
  // The whole content as text.
  AnsiString DataString() const;
  // Up to ACount bytes from the position, as text.
  AnsiString ReadString(Int64 ACount);
  void WriteString(const AnsiString& AString);
  TEncoding* Encoding() const { return FEncoding; }
  bool OwnsEncoding() const { return FOwnsEncoding; }

 private:
  TEncoding* FEncoding = TEncoding::Default();
  bool FOwnsEncoding = false;
};

// Owns a stream for a scope (a file opened to load or save, say) and frees
// it at the end.
using TStreamOwner = TOwned<TStream>;
