#include "platform/net/mimemess.h"

#include <chrono>
#include <ctime>

#include <gtest/gtest.h>

#include "platform/net/synacode.h"
#include "platform/net/synautil.h"
#include "tests/platform/heap_peak.h"
#include "tests/support/files.h"
#include "tests/support/process.h"

namespace {

AnsiString Bytes(TMemoryStream* AStream) {
  return AnsiString(static_cast<const char*>(AStream->Memory()), static_cast<std::size_t>(AStream->Size()));
}

AnsiString Attachment() {
  AnsiString bytes;
  for (int i = 0; i < 3000; ++i) bytes += static_cast<char>((i * 31) ^ (i >> 3));
  return bytes;
}

// A message with a Cyrillic subject, text and attachment name, as scripts
// compose it.
TOwned<TMimeMess> Compose() {
  auto mess = MakeOwned<TMimeMess>();
  mess->Header()->From = "Отправитель <from@example.test>";
  mess->Header()->ToList()->Add("\"Получатель, главный\" <to@example.test>");
  mess->Header()->Subject = "Проверка связи";
  TMimePart* root = mess->AddPartMultipart("mixed", nullptr);
  auto text = MakeOwned<TStringList>();
  text->Add("Здравствуйте!");
  text->Add("Вторая строка с пробелом в конце ");
  mess->AddPartText(text.get(), root);
  auto data = MakeOwned<TStringStream>(Attachment());
  mess->AddPartBinary(data.get(), "отчёт.bin", root);
  mess->EncodeMessage();
  return mess;
}

// A mail or web date of every form reads to its instant (Python's
// email.utils agrees), as local time: a zone west of UTC too, and a time
// without seconds.
TEST(Mime, DatesOfEveryFormReadToTheirInstant) {
  struct TCase {
    const char* Text;
    std::time_t Utc;
  };
  const TCase cases[] = {
      {"Sun, 06 Nov 1994 08:49:37 GMT", 784111777},   {"Sunday, 06-Nov-94 08:49:37 GMT", 784111777},
      {"Sun Nov  6 08:49:37 1994", 784111777},        {"Sun, 06 Nov 1994 03:49:37 -0500", 784111777},
      {"Sun, 06 Nov 1994 11:49:37 +0300", 784111777}, {"Sun, 6 Nov 1994 08:49 GMT", 784111740},
  };
  for (const TCase& c : cases) {
    std::tm local{};
    localtime_r(&c.Utc, &local);
    const double expected = 25569.0 + static_cast<double>(timegm(&local)) / 86400.0;
    EXPECT_NEAR(DecodeRfcDateTime(c.Text), expected, 1e-7) << c.Text;
  }
  EXPECT_EQ(DecodeRfcDateTime("no date"), 0);
}

TEST(Mime, ComposedMessageDecodesBack) {
  auto sent = Compose();
  auto read = MakeOwned<TMimeMess>();
  read->Lines()->Assign(sent->Lines());
  read->DecodeMessage();
  EXPECT_EQ(read->Header()->Subject, "Проверка связи");
  EXPECT_EQ(read->Header()->From, "Отправитель <from@example.test>");
  ASSERT_EQ(read->Header()->ToList()->Count(), 1);
  EXPECT_EQ(read->Header()->ToList()->Strings(0), "\"Получатель, главный\" <to@example.test>");
  TMimePart* root = read->MessagePart();
  EXPECT_EQ(root->PrimaryCode(), MP_MULTIPART);
  ASSERT_EQ(root->GetSubPartCount(), 2);
  TMimePart* text = root->GetSubPart(0);
  text->DecodePart();
  EXPECT_EQ(Bytes(text->DecodedLines()), "Здравствуйте!\r\nВторая строка с пробелом в конце \r\n");
  TMimePart* file = root->GetSubPart(1);
  file->DecodePart();
  EXPECT_EQ(file->FileName, "отчёт.bin");
  EXPECT_EQ(Bytes(file->DecodedLines()), Attachment());
  EXPECT_EQ(root->GetSubPart(2), nullptr);
  root->DeleteSubPart(5);
  EXPECT_EQ(root->GetSubPartCount(), 2);
}

// Python's email package reads what we write alike.
TEST(Mime, PythonReadsTheMessage) {
  auto sent = Compose();
  test_support::TTempDir dir;
  test_support::WriteFileBytes(dir.Path() + "m.eml", JoinLines(sent->Lines()));
  const std::string script =
      "import sys, email, email.policy, hashlib\n"
      "m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)\n"
      "print(m['subject'])\n"
      "parts = list(m.iter_parts())\n"
      "print(parts[0].get_content().rstrip())\n"
      "print(parts[1].get_filename())\n"
      "print(hashlib.md5(parts[1].get_content()).hexdigest())\n";
  const test_support::TOutcome r = test_support::RunProcess({"/usr/bin/python3", "-c", script, dir.Path() + "m.eml"});
  EXPECT_EQ(r.Out, "Проверка связи\nЗдравствуйте!\nВторая строка с пробелом в конце\nотчёт.bin\n" +
                          StrToHex(MD5(Attachment())) + "\n")
      << r.Err;
}

TEST(Mime, ForeignMessageWithCharsetsAndEncodings) {
  const char* const text =
      "From: =?koi8-r?B?8NLJ18XU?= <a@b.test>\r\n"
      "Subject: =?windows-1251?Q?=CF=F0=EE=E2=E5=F0=EA=E0?=\r\n"
      "Date: Mon, 07 Dec 2026 10:00:00 +0000\r\n"
      "MIME-Version: 1.0\r\n"
      "Content-Type: multipart/alternative; boundary=\"b1\"\r\n"
      "\r\n"
      "preamble\r\n"
      "--b1\r\n"
      "Content-Type: text/plain; charset=koi8-r\r\n"
      "Content-Transfer-Encoding: 8bit\r\n"
      "\r\n"
      "\xF0\xD2\xC9\xD7\xC5\xD4\r\n"
      "--b1\r\n"
      "Content-Type: text/plain; charset=windows-1251\r\n"
      "Content-Transfer-Encoding: quoted-printable\r\n"
      "\r\n"
      "=CF=F0=E8=E2=E5=F2 =\r\n"
      "again\r\n"
      "--b1\r\n"
      "Content-Type: application/octet-stream; name=\"x.bin\"\r\n"
      "Content-Transfer-Encoding: x-uuencode\r\n"
      "\r\n"
      "begin 644 x.bin\r\n"
      "#0V%T\r\n"
      "`\r\n"
      "end\r\n"
      "--b1--\r\n"
      "epilogue\r\n";
  auto mess = MakeOwned<TMimeMess>();
  SplitLines(text, mess->Lines());
  mess->DecodeMessage();
  EXPECT_EQ(mess->Header()->From, "Привет <a@b.test>");
  EXPECT_EQ(mess->Header()->Subject, "Проверка");
  TMimePart* root = mess->MessagePart();
  ASSERT_EQ(root->GetSubPartCount(), 3);
  EXPECT_EQ(root->PrePart()->Text(), "preamble\n");
  EXPECT_EQ(root->PostPart()->Text(), "epilogue\n");
  EXPECT_EQ(Bytes(root->GetSubPart(0)->DecodedLines()), "Привет\r\n");
  EXPECT_EQ(Bytes(root->GetSubPart(1)->DecodedLines()), "Привет again\r\n");
  EXPECT_EQ(Bytes(root->GetSubPart(2)->DecodedLines()), "Cat");
  EXPECT_EQ(root->GetSubPart(2)->FileName, "x.bin");
}

TEST(Mime, BinaryBodiesAndNestingLimits) {
  auto header = MakeOwned<TStringList>();
  header->Add("Content-Type: application/octet-stream");
  header->Add("Content-Transfer-Encoding: binary");
  auto data = MakeOwned<TMemoryStream>();
  const AnsiString raw("a\nb\r\n\x00\r", 7);
  data->Write(raw.data(), 7);
  auto mess = MakeOwned<TMimeMess>();
  mess->DecodeMessageBinary(header.get(), data.get());
  EXPECT_EQ(Bytes(mess->MessagePart()->DecodedLines()), raw);
  EXPECT_THROW(mess->MessagePart()->DecomposePartsBinary(header.get(), "", ""), RaisedException);
  try {
    mess->MessagePart()->DecomposePartsBinary(header.get(), "", "");
  } catch (const RaisedException& e) {
    EXPECT_NE(std::string(e.what()).find("DecodeMessageBinary"), std::string::npos);
  }
  // A thousand nested multiparts: decoded down to the nesting limit.
  AnsiString nested;
  for (int i = 0; i < 1000; ++i) {
    const AnsiString b = "b" + std::to_string(i);
    nested += "Content-Type: multipart/mixed; boundary=\"" + b + "\"\r\n\r\n--" + b + "\r\n";
  }
  auto deep = MakeOwned<TMimeMess>();
  SplitLines(nested, deep->Lines());
  deep->DecodeMessage();
  int depth = 0;
  for (TMimePart* p = deep->MessagePart(); p && p->GetSubPartCount() > 0; p = p->GetSubPart(0)) ++depth;
  EXPECT_EQ(depth, MaxMimeNesting);
}

}  // namespace

namespace {

std::string StreamText(TMemoryStream* AStream) {
  return std::string(static_cast<const char*>(AStream->Memory()), static_cast<std::size_t>(AStream->Size()));
}

// A message of many small parts: each part's decoded body holds its bytes
// alone (a whole block of 4 KB each made 20 000 parts cost 6 KB apiece).
TEST(Mime, ManySmallPartsHoldTheirBytesAlone) {
  std::string text = "MIME-Version: 1.0\r\nContent-Type: multipart/mixed; boundary=\"BB\"\r\n\r\n";
  const int parts = 2000;
  for (int i = 0; i < parts; ++i) text += "--BB\r\nContent-Type: text/plain\r\n\r\npart " + std::to_string(i) + "\r\n";
  text += "--BB--\r\n";
  auto message = MakeOwned<TMimeMess>();
  message->Lines()->SetText(text);
  message->DecodeMessage();
  ASSERT_EQ(message->MessagePart()->GetSubPartCount(), parts);
  Int64 held = 0;
  for (Integer i = 0; i < parts; ++i) {
    TMemoryStream* body = message->MessagePart()->GetSubPart(i)->DecodedLines();
    EXPECT_EQ(StreamText(body), "part " + std::to_string(i) + "\r\n") << i;
    held += body->Capacity();
  }
  EXPECT_LT(held, Int64(parts) * 16);
}

}  // namespace

namespace {

// A part's lists and stream are made on first use: a new part reads as
// empty everywhere, copies to and from such parts are whole, and a list a
// caller holds stays the part's own.
TEST(Mime, NewPartsReadEmptyAndCopyWhole) {
  auto fresh = MakeOwned<TMimePart>();
  fresh->DecomposeParts();
  fresh->EncodePart();
  EXPECT_EQ(fresh->PrimaryCode(), MP_TEXT);
  EXPECT_EQ(fresh->RawBody(), "");
  fresh->ComposeParts();
  EXPECT_EQ(JoinLines(fresh->Lines()), "\r\n");

  auto blank = MakeOwned<TMimePart>();
  EXPECT_EQ(blank->Lines()->Count(), 0);
  EXPECT_EQ(blank->PartBody()->Count(), 0);
  EXPECT_EQ(blank->Headers()->Count(), 0);
  EXPECT_EQ(blank->DecodedLines()->Size(), 0);

  auto full = MakeOwned<TMimePart>();
  SplitLines("Content-Type: text/plain; charset=koi8-r\r\nContent-Transfer-Encoding: 8bit\r\n\r\n\xF0\xD2\xC9\r\n",
             full->Lines());
  full->DecomposeParts();
  ASSERT_EQ(Bytes(full->DecodedLines()), "При\r\n");
  TStringList* held = full->Lines();

  auto copy = MakeOwned<TMimePart>();
  copy->Assign(full.get());
  EXPECT_EQ(copy->Lines()->Text(), full->Lines()->Text());
  EXPECT_EQ(copy->Headers()->Count(), 2);
  EXPECT_EQ(copy->PartBody()->Text(), "\xF0\xD2\xC9\n");
  EXPECT_EQ(Bytes(copy->DecodedLines()), "При\r\n");
  copy->EncodePart();
  EXPECT_EQ(copy->RawBody(), "\xF0\xD2\xC9\r\n");

  // A new part over a full one leaves it empty.
  full->Assign(MakeOwned<TMimePart>().get());
  EXPECT_EQ(full->Lines(), held);
  EXPECT_EQ(held->Count(), 0);
  EXPECT_EQ(full->Headers()->Count(), 0);
  EXPECT_EQ(full->PartBody()->Count(), 0);
  EXPECT_EQ(full->DecodedLines()->Size(), 0);

  copy->Clear();
  EXPECT_EQ(copy->Lines()->Count(), 0);
  EXPECT_EQ(copy->DecodedLines()->Size(), 0);
  EXPECT_EQ(copy->Charset(), "UTF-8");
}

}  // namespace

namespace {

// Two shapes that multiplied time and memory: a Subject folded over 200 000
// lines (0.8 MB), and 15 multiparts nested around a text part of 1 000 000
// short lines (3 MB).  Each decodes in linear time (seconds in the
// sanitizer build), and what decoding holds at its highest, above the
// message's own Lines, stays within 8 times the message's size (4 and 5
// times are measured; the sanitizer build counts it): a part refers to the
// message's text instead of holding copies of its lines.
TEST(Mime, FoldedAndNestedShapesInLinearTimeAndBoundedMemory) {
  constexpr int kFolds = 200000, kLevels = 15, kLines = 1000000;
  AnsiString folded = "Subject: start\r\n";
  for (int i = 0; i < kFolds; ++i) folded += " x\r\n";
  folded += "To: a@b.test\r\n\r\nbody\r\n";
  AnsiString nested, closing;
  for (int level = 0; level < kLevels; ++level) {
    const AnsiString b = "b" + std::to_string(level);
    nested += "Content-Type: multipart/mixed; boundary=\"" + b + "\"\r\n\r\npre\r\n--" + b + "\r\n";
    closing = "\r\n--" + b + "--\r\npost\r\n" + closing;
  }
  nested += "Content-Type: text/plain; charset=us-ascii\r\n\r\n";
  for (int i = 0; i < kLines; ++i) nested += "a\r\n";
  nested += "last" + closing;
  for (const bool deep : {false, true}) {
    SCOPED_TRACE(deep ? "nested" : "folded");
    const AnsiString& text = deep ? nested : folded;
    auto message = MakeOwned<TMimeMess>();
    SplitLines(text, message->Lines());
    long long held = 0;
    {
      heap_peak::THeapPeak peak;
      message->DecodeMessage();
      held = peak.Bytes();
    }
    if (heap_peak::THeapPeak::Available()) {
      EXPECT_LT(held, 8LL * static_cast<long long>(text.size()));
    }
    if (!deep) {
      EXPECT_EQ(message->Header()->Subject.size(), 5u + 2u * kFolds);
      EXPECT_EQ(message->Header()->Subject.substr(0, 9), "start x x");
      EXPECT_EQ(message->Header()->FindHeader("Subject"), message->Header()->Subject);
      EXPECT_EQ(message->Header()->ToList()->Text(), "a@b.test\n");
      EXPECT_EQ(Bytes(message->MessagePart()->DecodedLines()), "body\r\n");
      continue;
    }
    TMimePart* part = message->MessagePart();
    for (int level = 0; level < kLevels; ++level) {
      ASSERT_EQ(part->GetSubPartCount(), 1) << level;
      EXPECT_EQ(part->Boundary, "b" + std::to_string(level));
      EXPECT_EQ(part->PrePart()->Text(), "pre\n");
      EXPECT_EQ(part->PostPart()->Text(), "post\n");
      part = part->GetSubPart(0);
    }
    EXPECT_EQ(part->DecodedLines()->Size(), 3 * kLines + 6);
    // The lists are there when asked for.
    EXPECT_EQ(part->PartBody()->Count(), kLines + 1);
    EXPECT_EQ(part->Lines()->Count(), kLines + 3);
    EXPECT_EQ(part->Lines()->Strings(0), "Content-Type: text/plain; charset=us-ascii");
    EXPECT_EQ(message->MessagePart()->Lines()->Count(), message->Lines()->Count());
  }
}

}  // namespace
