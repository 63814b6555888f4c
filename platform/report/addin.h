// The add-in objects of the report engine: view classes that the engine
// does not know itself, registered by class (frRegisterObject) and from then
// on made by their class names when a report file names them.
//
// An add-in view keeps its own fields after the engine's view values: in the
// XML files as keys below the object's path (LoadFromXML/SaveToXML through
// TfrXMLKeys), in the view stream as bytes after the engine's own view data
// (LoadFromStream/SaveToStream).  While a report is prepared the engine
// copies the view onto the page, runs OnEnterRect on the copy's text and
// then calls PrepareText; the prepared copy is drawn through DrawOn on a
// TfrCanvas, and the engine draws the frame over it.
#pragma once

#include <functional>
#include <vector>

#include "platform/report/report.h"

typedef struct _cairo cairo_t;

// The keys of one object in an XML report file, relative to its path
// ("PDF417/ErrorLevel").
class TfrXMLKeys {
 public:
  virtual ~TfrXMLKeys() = default;
  virtual bool Has(const AnsiString& APath) const = 0;
  // The value, or ADefault when the key is missing.
  virtual AnsiString Get(const AnsiString& APath, const AnsiString& ADefault) const = 0;
  virtual void Set(const AnsiString& APath, const AnsiString& AValue) = 0;
  // Raises EfrError naming the file and the key.
  [[noreturn]] virtual void Fail(const AnsiString& APath, const AnsiString& AWhat) const = 0;
};

// What a view draws on: a page of the output in pixels of 1/96 inch.
class TfrCanvas {
 public:
  virtual ~TfrCanvas() = default;
  // Fills the rectangle from (ALeft, ATop) to (ARight, ABottom), right and
  // bottom edges excluded.
  virtual void FillRect(double ALeft, double ATop, double ARight, double ABottom, TColor AColor) = 0;
  // One line of text centred on ACenterX, its top at ATop; the height used.
  virtual double TextOut(double ACenterX, double ATop, const AnsiString& AText, const TfrFont& AFont) = 0;
  // The height of a line of text in AFont.
  virtual double TextHeight(const TfrFont& AFont) = 0;
};

class TfrAddInView : public TfrView {
  VP_CLASS(TfrAddInView, TfrView)
 public:
  using TfrView::TfrView;
  // The engine's view values, then its own (LoadFromXML ... SaveToStream).
  void Exchange(vp_detail::TfrFileFields& F) override;
  // OnEnterRect on its text, the script, then PrepareText.
  bool Prepare() override;
  // DrawOn on a canvas over Cairo, the engine's frame over it.
  void Draw(vp_detail::TfrDrawTarget& T) const override;
  bool NeedsCairo() const override { return true; }
  // In HTML a picture of it as drawn (PNG at twice the page's pixels).
  void HtmlBox(vp_detail::TfrHtmlBox& ABox) const override;
  // The own fields after the engine's view values.
  virtual void LoadFromXML(const TfrXMLKeys& AKeys) {}
  virtual void SaveToXML(TfrXMLKeys& AKeys) const {}
  virtual void LoadFromStream(TStream* AStream) {}
  virtual void SaveToStream(TStream* AStream) const {}
  // The copy on a page being prepared, after OnEnterRect: a first line
  // holding "[" becomes the value of the line when the whole line is one
  // expression ([Goods."CODE"], 'N' + [CODE]), else the line as a memo
  // makes it (each [..] replaced by its value, other brackets kept:
  // "Lot ok", {"ids":[1,2]}).
  virtual void PrepareText();
  // Draws the view into its rectangle (x, y, dx, dy); the frame is the
  // engine's.
  virtual void DrawOn(TfrCanvas& ACanvas) {}

  // The engine's change notifications around a change of a property that
  // the designer must see (its undo); FrChangeHook receives them, after
  // being false before the change and true after it.
  void BeforeChange();
  void AfterChange();
};

// Where a designer hears of changes (nil: nobody listens).
extern std::function<void(TfrView* AView, bool AAfter)> FrChangeHook;

// Enters a view class in the add-in list (a second entry of the same class
// is not added); its name is then known to frCreateViewByName.
void frRegisterObject(TClass AClass, const AnsiString& AHint = "");
// Removes a class from the add-in list.
void frUnregisterObject(TClass AClass);
Integer frAddInCount();
TClass frAddInClass(Integer AIndex);
AnsiString frAddInHint(Integer AIndex);

namespace vp_detail {

// A new view of a registered add-in class of that name (case-insensitive),
// nil for none.
TfrView* frCreateAddInView(const AnsiString& AClassName);
// Draws an add-in view on a Cairo context whose unit is the report pixel.
void frDrawAddInView(cairo_t* ACairo, TfrAddInView* AView);
// The dataset components alive now, in the order they were made (what a
// field chooser offers).
std::vector<TfrDataset*> frLiveDatasets();

}  // namespace vp_detail
