#include "platform/net/mimemess.h"

#include "platform/net/ownedpart.h"
#include "platform/net/mimeinln.h"
#include "platform/net/synautil.h"
#include "platform/rtl/dateutils.h"
#include "platform/rtl/sysutils.h"

VP_IMPLEMENT_CLASS_PUBLISHED(TMessHeader)
VP_IMPLEMENT_CLASS_PUBLISHED(TMimeMess)

namespace {

// The addresses of a header value, split at commas outside quotes and
// angle brackets.
void SplitAddresses(const AnsiString& AValue, TStrings* AList) {
  AnsiString item;
  bool quoted = false;
  int angle = 0;
  auto flush = [&] {
    const AnsiString s = Trim(item);
    item.clear();
    if (s.empty()) return;
    if (s.find('<') == AnsiString::npos) {
      AList->Add(InlineDecode(s));
      return;
    }
    // The name decoded, quoted again when it holds separators.
    AnsiString name = Trim(s.substr(0, s.find('<')));
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') name = name.substr(1, name.size() - 2);
    name = InlineDecode(name);
    const AnsiString address = "<" + GetEmailAddr(s) + ">";
    if (name.empty())
      AList->Add(address);
    else if (name.find_first_of(",;:<>@\"") != AnsiString::npos)
      AList->Add("\"" + StringReplace(name, "\"", "\\\"", rfReplaceAll) + "\" " + address);
    else
      AList->Add(name + " " + address);
  };
  for (char c : AValue) {
    if (c == '"') quoted = !quoted;
    if (!quoted && c == '<') ++angle;
    if (!quoted && c == '>' && angle > 0) --angle;
    if (c == ',' && !quoted && angle == 0) {
      flush();
      continue;
    }
    item += c;
  }
  flush();
}

// The header block of AValue as unfolded "Name: value" lines (a field
// folded over any number of lines is joined in one pass).
void UnfoldHeaders(const TStrings* AValue, TStrings* AOut) {
  AnsiString field;
  bool any = false;
  auto flush = [&] {
    if (any) AOut->Add(field);
    field.clear();
  };
  for (Integer i = 0; i < AValue->Count(); ++i) {
    const AnsiString& line = AValue->Strings(i);
    if (line.empty()) break;
    if ((line[0] == ' ' || line[0] == '\t') && any) {
      field += ' ';
      field += Trim(line);
      continue;
    }
    flush();
    field = line;
    any = true;
  }
  flush();
}

AnsiString ExtractFileName(const AnsiString& APath) {
  const std::size_t slash = APath.rfind('/');
  return slash == AnsiString::npos ? APath : APath.substr(slash + 1);
}

}  // namespace

TMessHeader::TMessHeader()
    : FToList(OwnedPart(new TStringList())),
      FCCList(OwnedPart(new TStringList())),
      FCustomHeaders(OwnedPart(new TStringList())),
      FAllHeaders(OwnedPart(new TStringList())) {}

void TMessHeader::BeforeDestruction() {
  FreeAndNil(FAllHeaders);
  FreeAndNil(FCustomHeaders);
  FreeAndNil(FCCList);
  FreeAndNil(FToList);
}

void TMessHeader::Publish(TPublisher& P) {
  P.Field("From", &TMessHeader::From);
  P.Property("ToList", &TMessHeader::ToList, nullptr);
  P.Property("CCList", &TMessHeader::CCList, nullptr);
  P.Field("Subject", &TMessHeader::Subject);
  P.Field("Organization", &TMessHeader::Organization);
  P.Property("CustomHeaders", &TMessHeader::CustomHeaders, nullptr);
  P.Field("Date", &TMessHeader::Date).Type(&TypeInfoTDateTime);
  P.Field("XMailer", &TMessHeader::XMailer);
  P.Field("ReplyTo", &TMessHeader::ReplyTo);
  P.Field("MessageID", &TMessHeader::MessageID);
  P.Field("Priority", &TMessHeader::Priority);
  P.Field("CharsetCode", &TMessHeader::CharsetCode);
}

void TMessHeader::Clear() {
  From.clear();
  FToList->Clear();
  FCCList->Clear();
  Subject.clear();
  Organization.clear();
  FCustomHeaders->Clear();
  FAllHeaders->Clear();
  Date = 0;
  XMailer.clear();
  ReplyTo.clear();
  MessageID.clear();
  Priority = MP_unknown;
}

void TMessHeader::EncodeHeaders(TStrings* AValue) {
  if (!AValue) return;
  auto lines = MakeOwned<TStringList>();
  auto addressList = [](TStrings* AList) {
    AnsiString r;
    for (Integer i = 0; i < AList->Count(); ++i) {
      if (!r.empty()) r += ", ";
      r += InlineEmail(OneLine(AList->Strings(i)));
    }
    return r;
  };
  if (!From.empty()) lines->Add("From: " + InlineEmail(OneLine(From)));
  if (FToList->Count() > 0) lines->Add("To: " + addressList(FToList));
  if (FCCList->Count() > 0) lines->Add("CC: " + addressList(FCCList));
  lines->Add("Subject: " + InlineEncode(OneLine(Subject)));
  lines->Add("Date: " + Rfc822DateTime(Date == 0 ? Now() : Date));
  if (!Organization.empty()) lines->Add("Organization: " + InlineEncode(OneLine(Organization)));
  if (!ReplyTo.empty()) lines->Add("Reply-To: " + InlineEmail(OneLine(ReplyTo)));
  if (!MessageID.empty()) lines->Add("Message-ID: <" + OneLine(MessageID) + ">");
  lines->Add("X-mailer: " + (XMailer.empty() ? AnsiString(XMailerName) : OneLine(XMailer)));
  if (Priority == MP_high) lines->Add("X-Priority: 1 (Highest)");
  if (Priority == MP_normal) lines->Add("X-Priority: 3 (Normal)");
  if (Priority == MP_low) lines->Add("X-Priority: 5 (Lowest)");
  for (Integer i = 0; i < FCustomHeaders->Count(); ++i)
    if (!FCustomHeaders->Strings(i).empty()) lines->Add(OneLine(FCustomHeaders->Strings(i)));
  lines->Add("MIME-Version: 1.0");
  // Encoded words may hold line breaks of their own (folded words).
  for (Integer i = lines->Count() - 1; i >= 0; --i) {
    auto folded = MakeOwned<TStringList>();
    SplitLines(lines->Strings(i), folded.get());
    for (Integer k = folded->Count() - 1; k >= 0; --k) AValue->Insert(0, folded->Strings(k));
  }
}

void TMessHeader::DecodeHeaders(TStrings* AValue) {
  if (!AValue) return;
  auto unfolded = MakeOwned<TStringList>();
  UnfoldHeaders(AValue, unfolded.get());
  FAllHeaders->Assign(unfolded.get());
  for (Integer i = 0; i < unfolded->Count(); ++i) {
    const AnsiString line = unfolded->Strings(i);
    const std::size_t colon = line.find(':');
    if (colon == AnsiString::npos) continue;
    const AnsiString name = LowerCase(Trim(line.substr(0, colon)));
    const AnsiString value = Trim(line.substr(colon + 1));
    if (name == "from") {
      From = InlineDecode(value);
    } else if (name == "to") {
      SplitAddresses(value, FToList);
    } else if (name == "cc") {
      SplitAddresses(value, FCCList);
    } else if (name == "subject") {
      Subject = InlineDecode(value);
    } else if (name == "date") {
      Date = DecodeRfcDateTime(value);
    } else if (name == "organization") {
      Organization = InlineDecode(value);
    } else if (name == "x-mailer") {
      XMailer = value;
    } else if (name == "reply-to") {
      ReplyTo = InlineDecode(value);
    } else if (name == "message-id") {
      MessageID = value.size() >= 2 && value.front() == '<' && value.back() == '>'
                      ? value.substr(1, value.size() - 2)
                      : value;
    } else if (name == "x-priority") {
      const Integer p = StrToIntDef(SeparateLeft(value, " "), 3);
      Priority = p < 3 ? MP_high : p > 3 ? MP_low : MP_normal;
    } else if (name == "priority" || name == "importance") {
      const AnsiString v = LowerCase(value);
      Priority = v == "urgent" || v == "high" ? MP_high : v == "non-urgent" || v == "low" ? MP_low : MP_normal;
    } else if (name == "mime-version" || name.rfind("content-", 0) == 0) {
      // The part's own header.
    } else {
      FCustomHeaders->Add(line);
    }
  }
}

AnsiString TMessHeader::FindHeader(const AnsiString& AValue) { return InlineDecode(HeaderValue(FAllHeaders, AValue)); }

void TMessHeader::FindHeaderList(const AnsiString& AValue, TStrings* AHeaderList) {
  if (!AHeaderList) return;
  AHeaderList->Clear();
  for (Integer i = 0; i < FAllHeaders->Count(); ++i) {
    const AnsiString line = FAllHeaders->Strings(i);
    if (SameText(Trim(SeparateLeft(line, ":")), AValue)) AHeaderList->Add(InlineDecode(Trim(SeparateRight(line, ":"))));
  }
}

// --- TMimeMess -------------------------------------------------------------------------------------

TMimeMess::TMimeMess()
    : FMessagePart(OwnedPart(new TMimePart())),
      FLines(OwnedPart(new TStringList())),
      FHeader(OwnedPart(new TMessHeader())) {}

void TMimeMess::BeforeDestruction() {
  FreeAndNil(FHeader);
  FreeAndNil(FLines);
  FreeAndNil(FMessagePart);
}

void TMimeMess::Publish(TPublisher& P) {
  P.Property("MessagePart", &TMimeMess::MessagePart, nullptr);
  P.Property("Lines", &TMimeMess::Lines, nullptr);
  P.Property("Header", &TMimeMess::Header, nullptr);
}

void TMimeMess::Clear() {
  FMessagePart->Clear();
  FLines->Clear();
  FHeader->Clear();
}

TMimePart* TMimeMess::AddPart(TMimePart* APartParent) {
  if (!APartParent) {
    FMessagePart->Clear();
    return FMessagePart;
  }
  return APartParent->AddSubPart();
}

TMimePart* TMimeMess::AddPartMultipart(const AnsiString& AMultipartType, TMimePart* APartParent) {
  TMimePart* part = AddPart(APartParent);
  part->SetPrimary("multipart");
  part->Secondary = AMultipartType;
  part->Description = "Multipart message";
  part->Boundary = GenerateBoundary();
  part->EncodePartHeader();
  return part;
}

TMimePart* TMimeMess::AddTextPart(TStrings* AValue, TMimePart* APartParent, const char* ASecondary) {
  TMimePart* part = AddPart(APartParent);
  const AnsiString text = AValue ? JoinLines(AValue) : AnsiString();
  part->DecodedLines()->Write(text.data(), static_cast<Int64>(text.size()));
  part->SetPrimary("text");
  part->Secondary = ASecondary;
  part->Description = "Message text";
  part->Disposition = "inline";
  part->SetCharsetCode(TMimeChar::UTF_8);
  part->SetEncodingCode(ME_QUOTED_PRINTABLE);
  part->EncodePart();
  part->EncodePartHeader();
  return part;
}

TMimePart* TMimeMess::AddPartText(TStrings* AValue, TMimePart* APartParent) {
  return AddTextPart(AValue, APartParent, "plain");
}

TMimePart* TMimeMess::AddPartHTML(TStrings* AValue, TMimePart* APartParent) {
  return AddTextPart(AValue, APartParent, "html");
}

TMimePart* TMimeMess::AddPartTextEx(TStrings* AValue, TMimePart* APartParent, TMimeChar APartCharset, bool ARaw,
                                    TMimeEncoding APartEncoding) {
  TMimePart* part = AddPart(APartParent);
  const AnsiString text = AValue ? JoinLines(AValue) : AnsiString();
  part->DecodedLines()->Write(text.data(), static_cast<Int64>(text.size()));
  part->SetPrimary("text");
  part->Secondary = "plain";
  part->Description = "Message text";
  part->Disposition = "inline";
  part->SetCharsetCode(APartCharset);
  part->SetEncodingCode(APartEncoding);
  // Raw: the text is in that character set already.
  const bool convert = part->ConvertCharset;
  part->ConvertCharset = !ARaw;
  part->EncodePart();
  part->ConvertCharset = convert;
  part->EncodePartHeader();
  return part;
}

TMimePart* TMimeMess::AddPartTextFromFile(const AnsiString& AFileName, TMimePart* APartParent) {
  auto lines = MakeOwned<TStringList>();
  lines->LoadFromFile(AFileName);
  return AddPartText(lines.get(), APartParent);
}

TMimePart* TMimeMess::AddPartHTMLFromFile(const AnsiString& AFileName, TMimePart* APartParent) {
  auto lines = MakeOwned<TStringList>();
  lines->LoadFromFile(AFileName);
  return AddPartHTML(lines.get(), APartParent);
}

TMimePart* TMimeMess::AddPartBinary(TStream* AStream, const AnsiString& AFileName, TMimePart* APartParent) {
  TMimePart* part = AddPart(APartParent);
  if (AStream) part->DecodedLines()->LoadFromStream(AStream);
  part->MimeTypeFromExt(AFileName);
  part->Description = "Attached file: " + AFileName;
  part->Disposition = "attachment";
  part->FileName = AFileName;
  part->SetEncodingCode(ME_BASE64);
  part->EncodePart();
  part->EncodePartHeader();
  return part;
}

TMimePart* TMimeMess::AddPartBinaryFromFile(const AnsiString& AFileName, TMimePart* APartParent) {
  auto file = MakeOwned<TFileStream>(AFileName, fmOpenRead | fmShareDenyWrite);
  return AddPartBinary(file.get(), ExtractFileName(AFileName), APartParent);
}

TMimePart* TMimeMess::AddPartHTMLBinary(TStream* AStream, const AnsiString& AFileName, const AnsiString& ACid,
                                        TMimePart* APartParent) {
  TMimePart* part = AddPart(APartParent);
  if (AStream) part->DecodedLines()->LoadFromStream(AStream);
  part->MimeTypeFromExt(AFileName);
  part->Description = "Included file: " + AFileName;
  part->Disposition = "inline";
  part->ContentID = ACid;
  part->FileName = AFileName;
  part->SetEncodingCode(ME_BASE64);
  part->EncodePart();
  part->EncodePartHeader();
  return part;
}

TMimePart* TMimeMess::AddPartHTMLBinaryFromFile(const AnsiString& AFileName, const AnsiString& ACid,
                                                TMimePart* APartParent) {
  auto file = MakeOwned<TFileStream>(AFileName, fmOpenRead | fmShareDenyWrite);
  return AddPartHTMLBinary(file.get(), ExtractFileName(AFileName), ACid, APartParent);
}

TMimePart* TMimeMess::AddPartMess(TStrings* AValue, TMimePart* APartParent) {
  TMimePart* part = AddPart(APartParent);
  const AnsiString text = AValue ? JoinLines(AValue) : AnsiString();
  part->DecodedLines()->Write(text.data(), static_cast<Int64>(text.size()));
  part->SetPrimary("message");
  part->Secondary = "rfc822";
  part->Description = "E-mail Message";
  part->SetEncodingCode(ME_8BIT);
  part->EncodePart();
  part->EncodePartHeader();
  return part;
}

TMimePart* TMimeMess::AddPartMessFromFile(const AnsiString& AFileName, TMimePart* APartParent) {
  auto lines = MakeOwned<TStringList>();
  lines->LoadFromFile(AFileName);
  return AddPartMess(lines.get(), APartParent);
}

void TMimeMess::EncodeMessage() {
  FMessagePart->ComposeParts();
  FLines->Assign(FMessagePart->Lines());
  FHeader->EncodeHeaders(FLines);
}

void TMimeMess::DecodeMessage() {
  FHeader->Clear();
  FHeader->DecodeHeaders(FLines);
  FMessagePart->DecomposeRaw(JoinLines(FLines));
}

void TMimeMess::DecodeMessageBinary(TStrings* AHeader, TMemoryStream* AData) {
  FHeader->Clear();
  FHeader->DecodeHeaders(AHeader);
  AnsiString text = AHeader ? JoinLines(AHeader) : AnsiString();
  text += "\r\n";
  if (AData) text.append(static_cast<const char*>(AData->Memory()), static_cast<std::size_t>(AData->Size()));
  FLines->Clear();
  SplitLines(text, FLines);
  FMessagePart->DecomposeRaw(std::move(text));
}
