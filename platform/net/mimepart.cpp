#include "platform/net/mimepart.h"

#include <random>

#include "platform/net/mimeinln.h"
#include "platform/net/synacode.h"
#include "platform/net/synautil.h"
#include "platform/rtl/exceptions.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TMimePart)

namespace {

AnsiString StreamBytes(TMemoryStream* AStream) {
  if (!AStream) return AnsiString();
  return AnsiString(static_cast<const char*>(AStream->Memory()), static_cast<std::size_t>(AStream->Size()));
}

// A message may hold many thousands of small parts: each part's stream
// keeps its bytes alone, not a whole block.
void SetStreamBytes(TMemoryStream* AStream, const AnsiString& ABytes) {
  AStream->Clear();
  AStream->Write(ABytes.data(), static_cast<Int64>(ABytes.size()));
  AStream->Fit();
  AStream->SetPosition(0);
}

void ClearIfMade(TStrings* ALines) {
  if (ALines) ALines->Clear();
}

// The lines of AText, each ended with CR LF (what joining its split lines
// gives).
AnsiString CanonicalLines(std::string_view AText) {
  AnsiString r;
  r.reserve(AText.size() + AText.size() / 16 + 2);
  ForEachLine(AText, [&](std::string_view ALine, std::size_t) {
    r += ALine;
    r += "\r\n";
    return true;
  });
  return r;
}

// One line of text as quoted-printable lines of at most 76 characters
// (soft breaks between them).
void AddQuotedPrintable(const AnsiString& ALine, TStrings* AOut) {
  AnsiString encoded = EncodeQuotedPrintable(ALine);
  // Blanks at the end of a line would be lost on the way.
  if (!encoded.empty() && (encoded.back() == ' ' || encoded.back() == '\t')) {
    const char last = encoded.back();
    encoded.pop_back();
    encoded += last == ' ' ? "=20" : "=09";
  }
  while (encoded.size() > 76) {
    std::size_t cut = 75;
    // Never inside an "=XX".
    if (encoded[cut - 1] == '=')
      cut -= 1;
    else if (encoded[cut - 2] == '=')
      cut -= 2;
    AOut->Add(encoded.substr(0, cut) + "=");
    encoded.erase(0, cut);
  }
  AOut->Add(encoded);
}

struct TMimeType {
  const char* Ext;
  const char* Primary;
  const char* Secondary;
};
const TMimeType kMimeTypes[] = {
    {"txt", "text", "plain"},         {"htm", "text", "html"},          {"html", "text", "html"},
    {"css", "text", "css"},           {"csv", "text", "csv"},           {"xml", "text", "xml"},
    {"rtf", "application", "rtf"},    {"pdf", "application", "pdf"},    {"zip", "application", "zip"},
    {"gz", "application", "gzip"},    {"json", "application", "json"},  {"doc", "application", "msword"},
    {"xls", "application", "vnd.ms-excel"},
    {"docx", "application", "vnd.openxmlformats-officedocument.wordprocessingml.document"},
    {"xlsx", "application", "vnd.openxmlformats-officedocument.spreadsheetml.sheet"},
    {"odt", "application", "vnd.oasis.opendocument.text"},
    {"ods", "application", "vnd.oasis.opendocument.spreadsheet"},
    {"png", "image", "png"},          {"jpg", "image", "jpeg"},         {"jpeg", "image", "jpeg"},
    {"gif", "image", "gif"},          {"bmp", "image", "bmp"},          {"svg", "image", "svg+xml"},
    {"ico", "image", "x-icon"},       {"tif", "image", "tiff"},         {"tiff", "image", "tiff"},
    {"mp3", "audio", "mpeg"},         {"wav", "audio", "x-wav"},        {"ogg", "audio", "ogg"},
    {"mp4", "video", "mp4"},          {"avi", "video", "x-msvideo"},    {"eml", "message", "rfc822"},
};

bool LevelAllows(Integer ASubLevel, Integer AMaxSubLevel) {
  return (AMaxSubLevel < 0 || ASubLevel < AMaxSubLevel) && ASubLevel < MaxMimeNesting;
}

}  // namespace

AnsiString GenerateBoundary() {
  std::random_device random;
  return "----=_Part_" + IntToHex(random(), 8) + "_" + IntToHex(random(), 8);
}

void SplitLines(std::string_view AText, TStrings* ALines) {
  ALines->BeginUpdate();
  ForEachLine(AText, [&](std::string_view ALine, std::size_t) {
    ALines->Add(AnsiString(ALine));
    return true;
  });
  ALines->EndUpdate();
}

AnsiString JoinLines(const TStrings* ALines) {
  AnsiString r;
  std::size_t size = 0;
  for (Integer i = 0; i < ALines->Count(); ++i) size += ALines->Strings(i).size() + 2;
  r.reserve(size);
  for (Integer i = 0; i < ALines->Count(); ++i) {
    r += ALines->Strings(i);
    r += "\r\n";
  }
  return r;
}

TMimePart::TMimePart() { SetCharset(DefaultCharset); }

TStringList* TMimePart::Made(TStringList*& AList, TTextSlice& AText) {
  if (AList) return AList;
  Made(AList);
  if (AText.Size > 0) SplitLines(AText.View(), AList);
  AText = {};
  return AList;
}

AnsiString TMimePart::Joined(const TStringList* AList, const TTextSlice& AText) {
  return AList ? JoinLines(AList) : CanonicalLines(AText.View());
}

void TMimePart::SetText(TStringList*& AList, TTextSlice& ASlice, const TTextSlice& AText) {
  ASlice = AText;
  if (!AList) return;
  AList->Clear();
  ASlice = {};
  SplitLines(AText.View(), AList);
}

void TMimePart::ClearText(TStringList* AList, TTextSlice& ASlice) {
  ClearIfMade(AList);
  ASlice = {};
}

void TMimePart::AssignText(TStringList*& AList, TTextSlice& ASlice, const TStringList* AFrom,
                           const TTextSlice& AFromSlice) {
  if (!AFrom) return SetText(AList, ASlice, AFromSlice);
  Made(AList)->Assign(const_cast<TStringList*>(AFrom));
  ASlice = {};
}

void TMimePart::SetDecoded(const AnsiString& ABytes) {
  if (FDecodedLines || !ABytes.empty()) SetStreamBytes(Made(FDecodedLines), ABytes);
}

void TMimePart::BeforeDestruction() {
  ClearSubParts();
  FreeAndNil(FSubParts);
  FreeAndNil(FDecodedLines);
  FreeAndNil(FPostPart);
  FreeAndNil(FPrePart);
  FreeAndNil(FHeaders);
  FreeAndNil(FPartBody);
  FreeAndNil(FLines);
}

void TMimePart::Publish(TPublisher& P) {
  P.Property("Primary", &TMimePart::Primary, &TMimePart::SetPrimary);
  P.Property("Encoding", &TMimePart::Encoding, &TMimePart::SetEncoding);
  P.Property("Charset", &TMimePart::Charset, &TMimePart::SetCharset);
  P.Field("DefaultCharset", &TMimePart::DefaultCharset);
  P.Property("PrimaryCode", &TMimePart::PrimaryCode, &TMimePart::SetPrimaryCode);
  P.Property("EncodingCode", &TMimePart::EncodingCode, &TMimePart::SetEncodingCode);
  P.Property("CharsetCode", &TMimePart::CharsetCode, &TMimePart::SetCharsetCode);
  P.Field("TargetCharset", &TMimePart::TargetCharset);
  P.Field("ConvertCharset", &TMimePart::ConvertCharset);
  P.Field("ForcedHTMLConvert", &TMimePart::ForcedHTMLConvert);
  P.Field("Secondary", &TMimePart::Secondary);
  P.Field("Description", &TMimePart::Description);
  P.Field("Disposition", &TMimePart::Disposition);
  P.Field("ContentID", &TMimePart::ContentID);
  P.Field("Boundary", &TMimePart::Boundary);
  P.Field("FileName", &TMimePart::FileName);
  P.Property("Lines", &TMimePart::Lines, nullptr);
  P.Property("PartBody", &TMimePart::PartBody, nullptr);
  P.Property("Headers", &TMimePart::Headers, nullptr);
  P.Property("PrePart", &TMimePart::PrePart, nullptr);
  P.Property("PostPart", &TMimePart::PostPart, nullptr);
  P.Property("DecodedLines", &TMimePart::DecodedLines, nullptr);
  P.Field("SubLevel", &TMimePart::SubLevel);
  P.Field("MaxSubLevel", &TMimePart::MaxSubLevel);
  P.Property("AttachInside", &TMimePart::AttachInside, nullptr);
  P.Field("OnWalkPart", &TMimePart::OnWalkPart);
  P.Field("MaxLineLength", &TMimePart::MaxLineLength);
}

void TMimePart::SetPrimary(const AnsiString& AValue) {
  FPrimary = AValue;
  const AnsiString s = UpperCase(AValue);
  FPrimaryCode = s == "TEXT" ? MP_TEXT : s == "MULTIPART" ? MP_MULTIPART : s == "MESSAGE" ? MP_MESSAGE : MP_BINARY;
}

void TMimePart::SetPrimaryCode(TMimePrimary AValue) {
  FPrimaryCode = AValue;
  static const char* const names[] = {"text", "multipart", "message", "application"};
  FPrimary = names[AValue];
}

void TMimePart::SetEncoding(const AnsiString& AValue) {
  FEncoding = AValue;
  const AnsiString s = UpperCase(Trim(AValue));
  if (s == "QUOTED-PRINTABLE")
    FEncodingCode = ME_QUOTED_PRINTABLE;
  else if (s == "BASE64")
    FEncodingCode = ME_BASE64;
  else if (s == "X-UU" || s == "X-UUE" || s == "X-UUENCODE" || s == "UUENCODE")
    FEncodingCode = ME_UU;
  else if (s == "X-XX" || s == "X-XXENCODE" || s == "XXENCODE")
    FEncodingCode = ME_XX;
  else if (s == "8BIT" || s == "BINARY")
    FEncodingCode = ME_8BIT;
  else
    FEncodingCode = ME_7BIT;
}

void TMimePart::SetEncodingCode(TMimeEncoding AValue) {
  FEncodingCode = AValue;
  static const char* const names[] = {"7bit", "8bit", "quoted-printable", "base64", "x-uuencode", "x-xxencode"};
  FEncoding = names[AValue];
}

void TMimePart::SetCharset(const AnsiString& AValue) {
  FCharset = AValue;
  FCharsetCode = GetCPFromID(AValue, TMimeChar::UTF_8);
}

void TMimePart::SetCharsetCode(TMimeChar AValue) {
  FCharsetCode = AValue;
  FCharset = GetIDFromCP(AValue);
}

void TMimePart::ResetFields(const AnsiString& ASecondary) {
  SetPrimary("text");
  Secondary = ASecondary;
  SetEncoding("7BIT");
  SetCharset(DefaultCharset);
  Description.clear();
  Disposition.clear();
  ContentID.clear();
  Boundary.clear();
  FileName.clear();
}

void TMimePart::Clear() {
  ResetFields("");
  FAttachInside = false;
  FRawBody = {};
  ClearText(FLines, FLinesText);
  ClearText(FPartBody, FPartBodyText);
  ClearText(FHeaders, FHeadersText);
  ClearText(FPrePart, FPrePartText);
  ClearText(FPostPart, FPostPartText);
  if (FDecodedLines) FDecodedLines->Clear();
  ClearSubParts();
}

void TMimePart::Assign(TMimePart* AValue) {
  if (!AValue || AValue == this) return;
  FPrimary = AValue->FPrimary;
  FPrimaryCode = AValue->FPrimaryCode;
  FEncoding = AValue->FEncoding;
  FEncodingCode = AValue->FEncodingCode;
  FCharset = AValue->FCharset;
  FCharsetCode = AValue->FCharsetCode;
  DefaultCharset = AValue->DefaultCharset;
  TargetCharset = AValue->TargetCharset;
  ConvertCharset = AValue->ConvertCharset;
  ForcedHTMLConvert = AValue->ForcedHTMLConvert;
  Secondary = AValue->Secondary;
  Description = AValue->Description;
  Disposition = AValue->Disposition;
  ContentID = AValue->ContentID;
  Boundary = AValue->Boundary;
  FileName = AValue->FileName;
  FAttachInside = AValue->FAttachInside;
  FRawBody = AValue->FRawBody;
  AssignText(FLines, FLinesText, AValue->FLines, AValue->FLinesText);
  AssignText(FPartBody, FPartBodyText, AValue->FPartBody, AValue->FPartBodyText);
  AssignText(FHeaders, FHeadersText, AValue->FHeaders, AValue->FHeadersText);
  AssignText(FPrePart, FPrePartText, AValue->FPrePart, AValue->FPrePartText);
  AssignText(FPostPart, FPostPartText, AValue->FPostPart, AValue->FPostPartText);
  SetDecoded(StreamBytes(AValue->FDecodedLines));
}

void TMimePart::AssignSubParts(TMimePart* AValue) {
  if (!AValue || AValue == this) return;
  ClearSubParts();
  for (Integer i = 0; i < AValue->GetSubPartCount(); ++i) {
    TMimePart* source = AValue->GetSubPart(i);
    TMimePart* copy = AddSubPart();
    copy->Assign(source);
    copy->AssignSubParts(source);
  }
}

Integer TMimePart::GetSubPartCount() const { return FSubParts ? FSubParts->Count() : 0; }

TMimePart* TMimePart::GetSubPart(Integer AIndex) const {
  if (AIndex < 0 || AIndex >= GetSubPartCount()) return nullptr;
  return static_cast<TMimePart*>(FSubParts->Items(AIndex));
}

void TMimePart::DeleteSubPart(Integer AIndex) {
  if (AIndex < 0 || AIndex >= GetSubPartCount()) return;
  TMimePart* part = GetSubPart(AIndex);
  FSubParts->Delete(AIndex);
  FreeObject(part);
}

void TMimePart::ClearSubParts() {
  if (!FSubParts) return;
  for (Integer i = FSubParts->Count() - 1; i >= 0; --i) FreeObject(static_cast<TObject*>(FSubParts->Items(i)));
  FSubParts->Clear();
}

TMimePart* TMimePart::AddSubPart() {
  auto* part = OwnedPart(new TMimePart());
  part->SubLevel = SubLevel + 1;
  part->MaxSubLevel = MaxSubLevel;
  part->DefaultCharset = DefaultCharset;
  part->TargetCharset = TargetCharset;
  part->ConvertCharset = ConvertCharset;
  part->ForcedHTMLConvert = ForcedHTMLConvert;
  if (!FSubParts) FSubParts = OwnedPart(new TList());
  FSubParts->Add(part);
  return part;
}

bool TMimePart::CanSubPart() const { return LevelAllows(SubLevel, MaxSubLevel); }

void TMimePart::DecodePartHeader() {
  ResetFields("plain");
  if (!FHeaders && FHeadersText.Size == 0) return;
  const auto header = [this](const char* AName) {
    return FHeaders ? HeaderValue(FHeaders, AName) : HeaderValue(FHeadersText.View(), AName);
  };
  const THeaderParams type = ParseHeaderParams(header("Content-Type"));
  if (!type.Value.empty()) {
    SetPrimary(Trim(SeparateLeft(type.Value, "/")));
    Secondary = Trim(SeparateRight(type.Value, "/"));
    const AnsiString charset = type.Get("charset");
    if (!charset.empty()) {
      FCharset = charset;
      FCharsetCode = GetCPFromID(charset, GetCPFromID(DefaultCharset, TMimeChar::UTF_8));
    }
    Boundary = type.Get("boundary");
    FileName = type.Get("name");
  }
  SetEncoding(header("Content-Transfer-Encoding"));
  Description = InlineDecode(header("Content-Description"));
  const THeaderParams disposition = ParseHeaderParams(header("Content-Disposition"));
  Disposition = LowerCase(disposition.Value);
  if (!disposition.Get("filename").empty()) FileName = disposition.Get("filename");
  ContentID = Trim(header("Content-ID"));
  if (ContentID.size() >= 2 && ContentID.front() == '<' && ContentID.back() == '>')
    ContentID = ContentID.substr(1, ContentID.size() - 2);
}

void TMimePart::DecomposeParts() {
  // The lines, or the text the part was read from as it is.
  const TTextSlice text = FLines ? TTextSlice::Whole(JoinLines(FLines)) : FLinesText;
  DecomposeSlice(text);
}

void TMimePart::DecomposeRaw(AnsiString AText) {
  const TTextSlice text = TTextSlice::Whole(std::move(AText));
  SetText(FLines, FLinesText, text);
  DecomposeSlice(text);
}

void TMimePart::DecomposeSlice(const TTextSlice& AText) {
  ClearText(FPartBody, FPartBodyText);
  ClearText(FPrePart, FPrePartText);
  ClearText(FPostPart, FPostPartText);
  if (FDecodedLines) FDecodedLines->Clear();
  ClearSubParts();
  FAttachInside = false;
  const std::string_view text = AText.View();
  // The header block ends at the first empty line.
  std::size_t headerEnd = text.size(), bodyAt = text.size(), lineAt = 0;
  ForEachLine(text, [&](std::string_view ALine, std::size_t ANext) {
    if (ALine.empty()) {
      headerEnd = lineAt;
      bodyAt = ANext;
      return false;
    }
    lineAt = ANext;
    return true;
  });
  SetText(FHeaders, FHeadersText, AText.Sub(0, headerEnd));
  DecodePartHeader();
  FRawBody = AText.Sub(bodyAt, text.size() - std::min(bodyAt, text.size()));
  // A part without lines of its own takes the text's (parts below refer to
  // the text, as this one does: nothing is copied).
  if (FLines ? FLines->Count() == 0 : FLinesText.Size == 0) SetText(FLines, FLinesText, AText);
  const std::string_view body = FRawBody.View();
  const bool deeper = CanSubPart();
  if (FPrimaryCode == MP_MULTIPART && !Boundary.empty() && deeper) {
    const AnsiString delimiter = "--" + Boundary;
    // Delimiter lines: at the start of a line, followed by "--" (the last),
    // blanks and the line end.
    std::vector<std::pair<std::size_t, std::size_t>> marks;  // line start, next line start
    bool closed = false;
    std::size_t closeEnd = body.size();
    std::size_t at = 0;
    while (at <= body.size()) {
      const std::size_t lf = body.find('\n', at);
      const std::size_t lineEnd = lf == std::string_view::npos ? body.size() : lf;
      if (body.compare(at, delimiter.size(), delimiter) == 0) {
        std::string_view tail = body.substr(at + delimiter.size(), lineEnd - at - delimiter.size());
        const bool last = tail.substr(0, 2) == "--";
        if (last) tail.remove_prefix(2);
        if (Trim(tail).empty()) {
          marks.emplace_back(at, lf == std::string_view::npos ? body.size() : lf + 1);
          if (last) {
            closed = true;
            closeEnd = marks.back().second;
            break;
          }
        }
      }
      if (lf == std::string_view::npos) break;
      at = lf + 1;
    }
    if (!marks.empty()) {
      auto cutLineEnd = [&](std::size_t AEnd) {
        // The line break before a delimiter belongs to it.
        if (AEnd > 0 && body[AEnd - 1] == '\n') --AEnd;
        if (AEnd > 0 && body[AEnd - 1] == '\r') --AEnd;
        return AEnd;
      };
      SetText(FPrePart, FPrePartText, FRawBody.Sub(0, cutLineEnd(marks[0].first)));
      for (std::size_t k = 0; k + 1 < marks.size() || (!closed && k < marks.size()); ++k) {
        const std::size_t from = marks[k].second;
        const std::size_t to = k + 1 < marks.size() ? cutLineEnd(marks[k + 1].first) : body.size();
        AddSubPart()->DecomposeSlice(FRawBody.Sub(from, from < to ? to - from : 0));
      }
      if (closed) SetText(FPostPart, FPostPartText, FRawBody.Sub(closeEnd, body.size() - closeEnd));
      return;
    }
  }
  if (FPrimaryCode == MP_MESSAGE && deeper && Disposition != "attachment") {
    FAttachInside = true;
    AddSubPart()->DecomposeSlice(FRawBody);
  }
  SetText(FPartBody, FPartBodyText, FRawBody);
  if (!FAttachInside) DecodePart();
}

void TMimePart::DecomposePartsBinary(TStrings*, const AnsiString&, const AnsiString&) {
  RaiseNew<ENotImplemented>(
      "DecomposePartsBinary is not supported: read a message held in memory with "
      "TMimeMess.DecodeMessageBinary");
}

void TMimePart::DecodePart() {
  AnsiString data;
  switch (FEncodingCode) {
    case ME_QUOTED_PRINTABLE:
      data = DecodeQuotedPrintable(Joined(FPartBody, FPartBodyText));
      break;
    case ME_BASE64: {
      // The decoder passes over line breaks.
      AnsiString joined;
      if (FPartBody)
        for (Integer i = 0; i < FPartBody->Count(); ++i) joined += FPartBody->Strings(i);
      else
        joined = FPartBodyText.View();
      data = DecodeBase64(joined);
      break;
    }
    case ME_UU:
    case ME_XX: {
      bool inside = false;
      const AnsiString lines = Joined(FPartBody, FPartBodyText);
      ForEachLine(lines, [&](std::string_view AView, std::size_t) {
        const AnsiString line(AView);
        if (!inside) {
          if (StartsText("begin ", line)) {
            inside = true;
            if (FileName.empty()) FileName = Trim(SeparateRight(SeparateRight(line, " "), " "));
          }
          return true;
        }
        if (Trim(line) == "end") return false;
        data += FEncodingCode == ME_UU ? DecodeUU(line) : DecodeXX(line);
        return true;
      });
      break;
    }
    default:
      // Text is its lines; other content keeps its exact bytes.
      data = FPrimaryCode == MP_TEXT || FRawBody.Size == 0 ? Joined(FPartBody, FPartBodyText)
                                                           : AnsiString(FRawBody.View());
      break;
  }
  if (FPrimaryCode == MP_TEXT && ConvertCharset && (!SameText(Secondary, "html") || ForcedHTMLConvert))
    data = CharsetConversion(data, FCharsetCode, TargetCharset);
  SetDecoded(data);
}

void TMimePart::EncodePart() {
  AnsiString data = StreamBytes(FDecodedLines);
  if (FPrimaryCode == MP_TEXT && ConvertCharset && (!SameText(Secondary, "html") || ForcedHTMLConvert))
    data = CharsetConversion(data, TargetCharset, FCharsetCode);
  ClearText(FPartBody, FPartBodyText);
  switch (FEncodingCode) {
    case ME_QUOTED_PRINTABLE: {
      auto lines = MakeOwned<TStringList>();
      SplitLines(data, lines.get());
      PartBody()->BeginUpdate();
      for (Integer i = 0; i < lines->Count(); ++i) AddQuotedPrintable(lines->Strings(i), FPartBody);
      FPartBody->EndUpdate();
      break;
    }
    case ME_BASE64: {
      const AnsiString encoded = EncodeBase64(data);
      PartBody()->BeginUpdate();
      for (std::size_t i = 0; i < encoded.size(); i += 76) FPartBody->Add(encoded.substr(i, 76));
      FPartBody->EndUpdate();
      break;
    }
    case ME_UU:
    case ME_XX: {
      PartBody()->Add("begin 644 " + (FileName.empty() ? AnsiString("file") : FileName));
      for (std::size_t i = 0; i < data.size(); i += 45)
        FPartBody->Add(FEncodingCode == ME_UU ? EncodeUU(data.substr(i, 45)) : EncodeXX(data.substr(i, 45)));
      FPartBody->Add(FEncodingCode == ME_UU ? "`" : "+");
      FPartBody->Add("end");
      break;
    }
    default:
      if (FPartBody || !data.empty()) SplitLines(data, PartBody());
      break;
  }
  AnsiString raw = FEncodingCode == ME_8BIT || FEncodingCode == ME_7BIT ? std::move(data) : Joined(FPartBody, {});
  FRawBody = TTextSlice::Whole(std::move(raw));
}

void TMimePart::EncodePartHeader() {
  ClearText(FHeaders, FHeadersText);
  Headers();
  // Every field of the script's goes into its header line as one line; the
  // boundary also marks the body's lines.
  Boundary = OneLine(Boundary);
  AnsiString type = OneLine(FPrimary) + "/" +
                    (Secondary.empty() ? AnsiString(FPrimaryCode == MP_TEXT ? "plain" : "octet-stream")
                                       : OneLine(Secondary));
  if (FPrimaryCode == MP_TEXT) type += "; charset=" + GetIDFromCP(FCharsetCode);
  if (FPrimaryCode == MP_MULTIPART) {
    if (Boundary.empty()) Boundary = GenerateBoundary();
    type += "; " + HeaderParam("boundary", Boundary);
  }
  if (FPrimaryCode != MP_TEXT && FPrimaryCode != MP_MULTIPART && !FileName.empty())
    type += "; " + HeaderParam("name", FileName);
  FHeaders->Add("Content-Type: " + type);
  if (FPrimaryCode != MP_MULTIPART) FHeaders->Add("Content-Transfer-Encoding: " + OneLine(FEncoding));
  if (!Disposition.empty()) {
    AnsiString value = "Content-Disposition: " + OneLine(Disposition);
    if (!FileName.empty()) value += "; " + HeaderParam("filename", FileName);
    FHeaders->Add(value);
  }
  if (!Description.empty()) FHeaders->Add("Content-Description: " + InlineEncode(Description));
  if (!ContentID.empty()) FHeaders->Add("Content-ID: <" + OneLine(ContentID) + ">");
}

AnsiString TMimePart::ComposeRaw() {
  AnsiString text = Joined(FHeaders, FHeadersText) + "\r\n";
  if (FPrimaryCode == MP_MULTIPART) {
    if (Boundary.empty()) {
      Boundary = GenerateBoundary();
      EncodePartHeader();
      text = Joined(FHeaders, FHeadersText) + "\r\n";
    }
    text += Joined(FPrePart, FPrePartText);
    for (Integer i = 0; i < GetSubPartCount(); ++i) {
      text += "--" + Boundary + "\r\n";
      AnsiString sub = GetSubPart(i)->ComposeRaw();
      text += sub;
    }
    text += "--" + Boundary + "--\r\n";
    text += Joined(FPostPart, FPostPartText);
  } else if (FAttachInside && GetSubPartCount() > 0) {
    text += GetSubPart(0)->ComposeRaw();
  } else {
    text += Joined(FPartBody, FPartBodyText);
  }
  return text;
}

void TMimePart::ComposeParts() {
  const AnsiString text = ComposeRaw();
  FLinesText = {};
  Made(FLines)->Clear();
  SplitLines(text, FLines);
}

void TMimePart::WalkPart() {
  if (OnWalkPart) OnWalkPart(this);
  for (Integer i = 0; i < GetSubPartCount(); ++i) GetSubPart(i)->WalkPart();
}

void TMimePart::MimeTypeFromExt(const AnsiString& AValue) {
  const std::size_t dot = AValue.rfind('.');
  const AnsiString ext = dot == AnsiString::npos ? AnsiString() : LowerCase(AValue.substr(dot + 1));
  for (const TMimeType& t : kMimeTypes)
    if (ext == t.Ext) {
      SetPrimary(t.Primary);
      Secondary = t.Secondary;
      return;
    }
  SetPrimary("application");
  Secondary = "octet-stream";
}
