// The stored nodes of tree views and items of list views ("Items.Data",
// "Items.LazData" in form texts), in the platform's forms and in the older
// forms it still reads.
//
// Tree nodes, the platform's form: -7, the version 2 (two bytes), the
// number of top-level nodes, then each node depth first: its image,
// selected, state and overlay indexes, its number of children, its height,
// whether it is expanded (one byte), the length of its text and the text.
// The older form: the number of top-level nodes, then each node: the
// record's length, the four indexes, a data word, the number of children
// and the text as one length byte and its bytes.
//
// List items ("LazData"): the length of the whole, the number of items,
// then each item: its image, state and overlay indexes, the number of its
// sub-items, its caption and the sub-items (each a length and its bytes);
// after all items the image of every sub-item.  The older form ("Data"):
// the same with a data word after the number of sub-items and texts of one
// length byte.  Numbers are 32-bit little-endian.
#include <algorithm>
#include <functional>

#include "platform/classes/objtext.h"
#include "platform/classes/streams.h"
#include "platform/ui/listview.h"
#include "platform/ui/treeview.h"

namespace {

constexpr Integer kLclTreeStream = -7;
constexpr Integer kMaxStoredDepth = 256;

// Reads the numbers and texts of stored view data, refusing what runs past
// the end (EReadError).
class TViewDataReader {
 public:
  explicit TViewDataReader(TStream* AStream) : FStream(AStream) {}
  Int64 Left() const { return FStream->Size() - FStream->Position(); }
  void Need(Int64 ABytes) const {
    if (ABytes < 0 || ABytes > Left()) RaiseNew<EReadError>("Stored view data cut short");
  }
  Integer Int() {
    Need(4);
    return static_cast<Integer>(FStream->ReadDWord());
  }
  Byte Byte1() {
    Need(1);
    return FStream->ReadByte();
  }
  Word Word2() {
    Need(2);
    return FStream->ReadWord();
  }
  AnsiString Text(Int64 ALength) {
    Need(ALength);
    AnsiString s(static_cast<std::size_t>(ALength), '\0');
    if (ALength > 0) FStream->ReadBuffer(s.data(), ALength);
    return s;
  }
  AnsiString LongText() { return Text(Int()); }
  AnsiString ShortText() { return Text(Byte1()); }
  // A count of records of at least AMinSize bytes each.
  Integer Count(Integer AValue, Integer AMinSize) const {
    if (AValue < 0 || Int64(AValue) * AMinSize > Left()) RaiseNew<EReadError>("Stored view data of a wrong count");
    return AValue;
  }
  void Skip(Int64 ABytes) {
    Need(ABytes);
    FStream->SetPosition(FStream->Position() + ABytes);
  }

 private:
  TStream* FStream;
};

void WriteInt(TStream* AStream, Integer AValue) { AStream->WriteDWord(static_cast<DWord>(AValue)); }
void WriteLongText(TStream* AStream, const AnsiString& AText) {
  WriteInt(AStream, static_cast<Integer>(AText.size()));
  if (!AText.empty()) AStream->WriteBuffer(AText.data(), static_cast<Int64>(AText.size()));
}

}  // namespace

// --- Tree nodes ---------------------------------------------------------------------------------

void TTreeNodes::DefineProperties(TFiler* AFiler) {
  TPersistent::DefineProperties(AFiler);
  AFiler->DefineBinaryProperty(
      "Data", [this](TStream* AStream) { ReadData(AStream); }, [this](TStream* AStream) { WriteData(AStream); },
      Count() > 0);
}

void TTreeNodes::ReadData(TStream* AStream) {
  TViewDataReader in(AStream);
  Clear();
  BeginUpdate();
  try {
    const Integer first = in.Int();
    // One node read, then its children; AParent nil at the top.
    std::function<void(TTreeNode*, bool, Integer)> readNode = [&](TTreeNode* AParent, bool ALcl, Integer ADepth) {
      if (ADepth > kMaxStoredDepth) RaiseNew<EReadError>("Stored tree nodes nested too deep");
      Integer indexes[4];
      Integer children = 0;
      bool expanded = false;
      AnsiString text;
      if (ALcl) {
        for (Integer& index : indexes) index = in.Int();
        children = in.Int();
        in.Int();  // the height: every row of ours has the tree's
        expanded = in.Byte1() != 0;
        text = in.LongText();
      } else {
        const Integer size = in.Int();
        in.Need(size);
        const Int64 end = AStream->Position() + size;
        for (Integer& index : indexes) index = in.Int();
        in.Int();  // a data word: an address of another process
        children = in.Int();
        text = in.ShortText();
        if (AStream->Position() > end) RaiseNew<EReadError>("Stored tree node of a wrong size");
        in.Skip(end - AStream->Position());
      }
      TTreeNode* node = AParent ? AddChild(AParent, text) : Add(nullptr, text);
      node->FImageIndex = indexes[0], node->FSelectedIndex = indexes[1];
      node->FStateIndex = indexes[2], node->FOverlayIndex = indexes[3];
      children = in.Count(children, ALcl ? 29 : 29);
      for (Integer i = 0; i < children; ++i) readNode(node, ALcl, ADepth + 1);
      if (expanded && !node->FChildren.empty()) node->FStates.Include(nsExpanded);
    };
    if (first == kLclTreeStream) {
      const Word version = in.Word2();
      if (version != 2) RaiseNew<EReadError>("Stored tree nodes of an unknown version " + IntToStr(version));
      const Integer top = in.Count(in.Int(), 29);
      for (Integer i = 0; i < top; ++i) readNode(nullptr, true, 0);
    } else {
      const Integer top = in.Count(first, 29);
      for (Integer i = 0; i < top; ++i) readNode(nullptr, false, 0);
    }
  } catch (...) {
    Clear();
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TTreeNodes::WriteData(TStream* AStream) {
  WriteInt(AStream, kLclTreeStream);
  AStream->WriteWord(2);
  WriteInt(AStream, TopLvlCount());
  std::function<void(const TTreeNode*)> writeNode = [&](const TTreeNode* ANode) {
    WriteInt(AStream, ANode->FImageIndex);
    WriteInt(AStream, ANode->FSelectedIndex);
    WriteInt(AStream, ANode->FStateIndex);
    WriteInt(AStream, ANode->FOverlayIndex);
    WriteInt(AStream, ANode->Count());
    WriteInt(AStream, 0);
    AStream->WriteByte(ANode->Expanded() ? 1 : 0);
    WriteLongText(AStream, ANode->FText);
    for (const TTreeNode* child : ANode->FChildren) writeNode(child);
  };
  for (const TTreeNode* node : FTop) writeNode(node);
}

// --- List items ---------------------------------------------------------------------------------

void TListItems::DefineProperties(TFiler* AFiler) {
  TPersistent::DefineProperties(AFiler);
  AFiler->DefineBinaryProperty(
      "Data", [this](TStream* AStream) { ReadData(AStream, false); }, [](TStream*) {}, false);
  AFiler->DefineBinaryProperty(
      "LazData", [this](TStream* AStream) { ReadData(AStream, true); },
      [this](TStream* AStream) { WriteLazData(AStream); }, Count() > 0);
}

void TListItems::ReadData(TStream* AStream, bool ALaz) {
  TViewDataReader in(AStream);
  Clear();
  BeginUpdate();
  try {
    const Integer size = in.Int();
    if (size < 8 || size - 4 > in.Left()) RaiseNew<EReadError>("Stored list items of a wrong size");
    const Integer count = in.Count(in.Int(), ALaz ? 20 : 21);
    Integer subItems = 0;
    for (Integer i = 0; i < count; ++i) {
      TListItem* item = Add();
      item->FImageIndex = in.Int();
      item->FStateIndex = in.Int();
      in.Int();  // the overlay index: no overlays are drawn
      const Integer subCount = in.Count(in.Int(), ALaz ? 4 : 1);
      if (!ALaz) in.Int();  // a data word: an address of another process
      item->FCaption = ALaz ? in.LongText() : in.ShortText();
      for (Integer s = 0; s < subCount; ++s) item->FSubItems->Add(ALaz ? in.LongText() : in.ShortText());
      subItems += subCount;
    }
    // The sub-items' images, when the data holds them.
    if (in.Left() >= Int64(subItems) * 4)
      for (TListItem* item : FItems) {
        item->FSubItemImages.resize(static_cast<std::size_t>(item->FSubItems->Count()));
        for (Integer& image : item->FSubItemImages) image = in.Int();
      }
  } catch (...) {
    Clear();
    EndUpdate();
    throw;
  }
  EndUpdate();
}

void TListItems::WriteLazData(TStream* AStream) {
  auto body = MakeOwned<TMemoryStream>();
  WriteInt(body.get(), Count());
  for (const TListItem* item : FItems) {
    WriteInt(body.get(), item->FImageIndex);
    WriteInt(body.get(), item->FStateIndex);
    WriteInt(body.get(), -1);
    WriteInt(body.get(), item->FSubItems->Count());
    WriteLongText(body.get(), item->FCaption);
    for (Integer s = 0; s < item->FSubItems->Count(); ++s) WriteLongText(body.get(), item->FSubItems->Strings(s));
  }
  for (const TListItem* item : FItems)
    for (Integer s = 0; s < item->FSubItems->Count(); ++s) WriteInt(body.get(), item->SubItemImages(s));
  WriteInt(AStream, static_cast<Integer>(body->Size() + 4));
  body->SetPosition(0);
  AStream->CopyFrom(body.get(), body->Size());
}
