// MIME parts: one part of a message with its header fields, its encoded
// body and its decoded content, and the tree of its sub-parts.
//
// Decomposing reads Lines (a part's text: header lines, an empty line, the
// body) into the fields, PartBody and sub-parts; DecodePart turns PartBody
// into DecodedLines (base64, quoted-printable, UU, XX; text converted from
// its character set to TargetCharset, UTF-8).  Composing goes the other way:
// EncodePart fills PartBody from DecodedLines, EncodePartHeader the header
// lines from the fields, ComposeParts the whole text into Lines.
// Nesting is bounded (MaxSubLevel, and never deeper than MaxMimeNesting).
#pragma once

#include <memory>
#include <string_view>

#include "platform/classes/lists.h"
#include "platform/classes/streams.h"
#include "platform/net/ownedpart.h"
#include "platform/net/synachar.h"
#include "platform/rtl/methods.h"
#include "platform/rtl/rtti.h"

VP_ENUM_OF(TMimeEncoding, Byte, ME_7BIT, ME_8BIT, ME_QUOTED_PRINTABLE, ME_BASE64, ME_UU, ME_XX)
VP_ENUM_OF(TMimePrimary, Byte, MP_TEXT, MP_MULTIPART, MP_MESSAGE, MP_BINARY)

class TMimePart;
using THookWalkPart = TMethodPtr<void(TMimePart* Sender)>;
VP_METHOD_TYPE(THookWalkPart, {"Sender", "TMimePart", {pfAddress}})

inline constexpr Integer MaxMimeNesting = 16;

class TMimePart : public TObject {
  VP_CLASS(TMimePart, TObject)
 public:
  TMimePart();
  void BeforeDestruction() override;
  static void Publish(TPublisher& P);

  // Copies the fields and the contents (not the sub-parts).
  void Assign(TMimePart* AValue);
  // Replaces the sub-parts by copies of AValue's.
  void AssignSubParts(TMimePart* AValue);
  virtual void Clear();
  void DecodePart();
  void DecodePartHeader();
  void EncodePart();
  void EncodePartHeader();
  // Primary and Secondary from a file name's extension.
  void MimeTypeFromExt(const AnsiString& AValue);
  Integer GetSubPartCount() const;
  // Nil at or past the count (and for a negative index).
  TMimePart* GetSubPart(Integer AIndex) const;
  void DeleteSubPart(Integer AIndex);
  void ClearSubParts();
  TMimePart* AddSubPart();
  void DecomposeParts();
  // Refused: a message held in memory is read with
  // TMimeMess.DecodeMessageBinary.
  void DecomposePartsBinary(TStrings* AHeader, const AnsiString& AStx, const AnsiString& AEtx);
  void ComposeParts();
  // Calls OnWalkPart for this part and every part below it.
  void WalkPart();
  bool CanSubPart() const;

  AnsiString Primary() const { return FPrimary; }
  void SetPrimary(const AnsiString& AValue);
  AnsiString Encoding() const { return FEncoding; }
  void SetEncoding(const AnsiString& AValue);
  AnsiString Charset() const { return FCharset; }
  void SetCharset(const AnsiString& AValue);
  TMimePrimary PrimaryCode() const { return FPrimaryCode; }
  void SetPrimaryCode(TMimePrimary AValue);
  TMimeEncoding EncodingCode() const { return FEncodingCode; }
  void SetEncodingCode(TMimeEncoding AValue);
  TMimeChar CharsetCode() const { return FCharsetCode; }
  void SetCharsetCode(TMimeChar AValue);
  // The lists and the stream are made when first asked for (a part that
  // is no multipart has no PrePart, a new part nothing at all); a part read
  // from a message makes its lists from the message's text then.
  TStringList* Lines() const { return Made(FLines, FLinesText); }
  TStringList* PartBody() const { return Made(FPartBody, FPartBodyText); }
  TStringList* Headers() const { return Made(FHeaders, FHeadersText); }
  TStringList* PrePart() const { return Made(FPrePart, FPrePartText); }
  TStringList* PostPart() const { return Made(FPostPart, FPostPartText); }
  TMemoryStream* DecodedLines() const { return Made(FDecodedLines); }
  bool AttachInside() const { return FAttachInside; }

  AnsiString DefaultCharset = "UTF-8";
  TMimeChar TargetCharset = TMimeChar::UTF_8;
  bool ConvertCharset = true;
  bool ForcedHTMLConvert = false;
  AnsiString Secondary;
  AnsiString Description;
  AnsiString Disposition;
  AnsiString ContentID;
  AnsiString Boundary;
  AnsiString FileName;
  Integer SubLevel = 0;
  Integer MaxSubLevel = -1;
  THookWalkPart OnWalkPart;
  Integer MaxLineLength = 78;

  // The exact bytes of the body, as read (DecodeMessageBinary) or composed.
  AnsiString RawBody() const { return AnsiString(FRawBody.View()); }
  // Decomposes a part's whole text given as bytes; the text becomes its
  // Lines.
  void DecomposeRaw(AnsiString AText);

  // A stretch of a text that parts share: a message's text, which each
  // part read from it refers to rather than holding copies of its own.
  struct TTextSlice {
    std::shared_ptr<const AnsiString> Source;
    std::size_t At = 0, Size = 0;
    std::string_view View() const {
      return Source ? std::string_view(*Source).substr(At, Size) : std::string_view();
    }
    // The part of this slice from AFrom (relative) on, ASize bytes.
    TTextSlice Sub(std::size_t AFrom, std::size_t ASize) const { return {Source, At + AFrom, ASize}; }
    static TTextSlice Whole(AnsiString AText) {
      const std::size_t size = AText.size();
      return {std::make_shared<const AnsiString>(std::move(AText)), 0, size};
    }
  };

 private:
  void DecomposeSlice(const TTextSlice& AText);
  AnsiString ComposeRaw();
  // The header fields of a text part with no header.
  void ResetFields(const AnsiString& ASecondary);
  AnsiString FPrimary = "text", FEncoding = "7BIT", FCharset;
  TMimePrimary FPrimaryCode = MP_TEXT;
  TMimeEncoding FEncodingCode = ME_7BIT;
  TMimeChar FCharsetCode = TMimeChar::UTF_8;
  bool FAttachInside = false;
  TTextSlice FRawBody;
  // A message may hold many thousands of parts, and nested parts the same
  // text again and again: a part's lists and stream are made on first use
  // (from the text of its slice, when it has one), and a missing one reads
  // as empty.
  template <class T>
  static T* Made(T*& AObject);
  static TStringList* Made(TStringList*& AList, TTextSlice& AText);
  // The text of a list: its lines, else those of its slice, each with CR LF.
  static AnsiString Joined(const TStringList* AList, const TTextSlice& AText);
  // Gives a list the lines of AText: at once when the list is made (a
  // caller may hold it), else when it is first asked for.
  static void SetText(TStringList*& AList, TTextSlice& ASlice, const TTextSlice& AText);
  static void ClearText(TStringList* AList, TTextSlice& ASlice);
  static void AssignText(TStringList*& AList, TTextSlice& ASlice, const TStringList* AFrom,
                         const TTextSlice& AFromSlice);
  void SetDecoded(const AnsiString& ABytes);
  mutable TStringList* FLines = nullptr;
  mutable TStringList* FPartBody = nullptr;
  mutable TStringList* FHeaders = nullptr;
  mutable TStringList* FPrePart = nullptr;
  mutable TStringList* FPostPart = nullptr;
  mutable TMemoryStream* FDecodedLines = nullptr;
  mutable TTextSlice FLinesText, FPartBodyText, FHeadersText, FPrePartText, FPostPartText;
  TList* FSubParts = nullptr;
};

template <class T>
T* TMimePart::Made(T*& AObject) {
  if (!AObject) AObject = OwnedPart(new T());
  return AObject;
}

// A boundary unlikely to appear in any text.
AnsiString GenerateBoundary();
// The lines of a text split at CR LF (or a lone LF), and back with CR LF.
void SplitLines(std::string_view AText, TStrings* ALines);
AnsiString JoinLines(const TStrings* ALines);
