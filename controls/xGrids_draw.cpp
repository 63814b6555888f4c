// The extended grid's painting: the paint steps, rows and cells with their
// states, the canvas a cell is drawn with, lines and title edges, text,
// check boxes, buttons and rubber frames.
#include <algorithm>
#include <utility>

#include "controls/xGrids.h"
#include "platform/rtl/unicode.h"

namespace {

// The text without its accelerator marks ("&&" stays one "&").
AnsiString WithoutPrefix(const AnsiString& AText) {
  // A mark is dropped by stepping over it and copying the next character unseen, so "&File" gives
  // "File" and "a&&b" gives "a&b". A lone "&" at the very end has nothing to mark and is kept.
  AnsiString out;
  for (std::size_t i = 0; i < AText.size(); ++i) {
    if (AText[i] == '&' && i + 1 < AText.size()) ++i;
    out += AText[i];
  }
  return out;
}

// The longest start of the text that fits into AWidth with "..." after it.
AnsiString Ellipsized(TCanvas* ACanvas, const AnsiString& AText, Integer AWidth) {
  if (ACanvas->TextWidth(AText) <= AWidth) return AText;
  // Binary search over the number of characters, not bytes, so a multi-byte UTF-8 character is
  // never cut in two. The answer stays between lo and hi throughout.
  std::size_t lo = 0, hi = Utf8Length(AText);
  while (lo < hi) {
    // Rounding up is what ends the loop: with lo = 0 and hi = 1, rounding down would give mid = 0
    // and set lo to 0 again forever.
    const std::size_t mid = (lo + hi + 1) / 2;
    if (ACanvas->TextWidth(AnsiString(Utf8Copy(AText, 1, static_cast<Int64>(mid))) + "...") <= AWidth)
      lo = mid;
    else
      hi = mid - 1;
  }
  // When not even one character fits, lo is 0 and the result is the bare "...", which may itself
  // be wider than AWidth.
  return AnsiString(Utf8Copy(AText, 1, static_cast<Int64>(lo))) + "...";
}

}  // namespace

// The order of the steps matters: marks and line breaks are dealt with before the text is
// shortened, and the extent is taken from the final text, since the alignment is worked out from
// it.
void DrawStyledText(TCanvas* ACanvas, const TRect& ARect, const AnsiString& AText, const TTextStyle& AStyle) {
  AnsiString text = AStyle.ShowPrefix ? WithoutPrefix(AText) : AText;
  if (AStyle.SingleLine) {
    // Characters are replaced one for one, so a CR LF pair becomes two blanks.
    for (char& c : text)
      if (c == '\r' || c == '\n') c = ' ';
  }
  if (AStyle.EndEllipsis) text = Ellipsized(ACanvas, text, ARect.Right - ARect.Left);
  const TSize extent = ACanvas->TextExtent(text);
  // Left and top are the defaults. Centring halves the spare room: a rectangle from 10 to 50 with
  // text 20 wide starts at 10 + (40 - 20) / 2 = 20. Text wider than the rectangle starts left of
  // it, and then only Clipping keeps it inside.
  Integer x = ARect.Left, y = ARect.Top;
  if (AStyle.Alignment == taRightJustify)
    x = ARect.Right - extent.cx;
  else if (AStyle.Alignment == taCenter)
    x = ARect.Left + (ARect.Right - ARect.Left - extent.cx) / 2;
  if (AStyle.Layout == tlBottom)
    y = ARect.Bottom - extent.cy;
  else if (AStyle.Layout == tlCenter)
    y = ARect.Top + (ARect.Bottom - ARect.Top - extent.cy) / 2;
  // The text is written with a clear brush so that the background already filled in stays visible.
  // The old style is put back for the caller.
  const TBrushStyle brush = ACanvas->Brush()->Style();
  ACanvas->Brush()->SetStyle(bsClear);
  if (AStyle.Clipping)
    ACanvas->TextRect(ARect, x, y, text);
  else
    ACanvas->TextOut(x, y, text);
  ACanvas->Brush()->SetStyle(brush);
}

// --- Paint ---------------------------------------------------------------------------------------

void TCustomXGrid::Paint(TCanvas* ACanvas) {
  // The canvas is held only while painting runs. Every way out, the early return and the exception
  // path included, must clear it, or a pointer to a finished canvas would be left behind.
  FPaintCanvas = ACanvas;
  // The canvas may come with a different font from last time, so the first SetCanvasFont must not
  // take its shortcut.
  FLastFont = nullptr;
  try {
    // A pending visual change is settled before anything is drawn, because the cell positions used
    // below depend on the sizes. gfxPainting marks that ResetSizes runs from within a paint.
    if (FGridFlags.Contains(gfxVisualChange)) {
      FGridFlags.Include(gfxPainting);
      ResetSizes();
      FGridFlags.Exclude(gfxVisualChange);
      FGridFlags.Exclude(gfxPainting);
    }
    inherited::Paint(ACanvas);
    // Between the begin and end of an update only the inherited painting is done; the sizes above
    // have been brought up to date even so.
    if (FUpdateCount > 0) {
      FPaintCanvas = nullptr;
      return;
    }
    const TGridCache& c = FGCache;
    ACanvas->Brush()->SetStyle(bsSolid);
    ACanvas->Brush()->SetColor(Color());
    // Right of the last column and below the last row, as far as they are
    // seen (scrolled to the end, the last ones may end above the bottom).
    const Integer right = c.ValidGrid ? std::min(c.GridWidth, c.MaxClientXY.X) : c.GridWidth;
    const Integer bottom = c.ValidGrid ? std::min(c.GridHeight, c.MaxClientXY.Y) : c.GridHeight;
    if (right < c.ClientWidth) ACanvas->FillRect(right, 0, c.ClientWidth, c.ClientHeight);
    if (bottom < c.ClientHeight) ACanvas->FillRect(0, bottom, c.ClientWidth, c.ClientHeight);
    // The square between two shown bars is the bars' face.
    if (FHsbVisible && FVsbVisible) {
      ACanvas->Brush()->SetColor(clBtnFace);
      ACanvas->FillRect(c.ClientWidth, c.ClientHeight, ClientWidth(), ClientHeight());
    }
    DrawAllRows();
    // FMoveLast.X below zero means there is no target to show. FMoveLast.Y holds the pixel
    // position of the marker line in both cases, so for a moving column it is used as an x
    // coordinate. The marker comes after the rows so that no cell covers it.
    if (FGridState == xgsColMoving && FMoveLast.X >= 0) {
      ACanvas->Pen()->SetWidth(3);
      ACanvas->Pen()->SetColor(clRed);
      ACanvas->Pen()->SetStyle(psSolid);
      ACanvas->MoveTo(FMoveLast.Y, 0);
      ACanvas->LineTo(FMoveLast.Y, c.GridHeight);
      ACanvas->Pen()->SetWidth(1);
    } else if (FGridState == xgsRowMoving && FMoveLast.X >= 0) {
      ACanvas->Pen()->SetWidth(3);
      ACanvas->Pen()->SetColor(clRed);
      ACanvas->Pen()->SetStyle(psSolid);
      ACanvas->MoveTo(0, FMoveLast.Y);
      ACanvas->LineTo(c.GridWidth, FMoveLast.Y);
      ACanvas->Pen()->SetWidth(1);
    }
    // The flat border is drawn last, over the cells at the edge. The fifth point repeats the first
    // to close the frame.
    if (FFlat && BorderStyle() == TBorderStyle(bsSingle)) {
      ACanvas->Pen()->SetWidth(1);
      ACanvas->Pen()->SetStyle(psSolid);
      ACanvas->Pen()->SetMode(pmCopy);
      ACanvas->Pen()->SetColor(BorderColor);
      const Integer w = c.ClientWidth, h = c.ClientHeight;
      ACanvas->Polyline({{0, 0}, {0, h - 1}, {w - 1, h - 1}, {w - 1, 0}, {0, 0}});
    }
  } catch (...) {
    FPaintCanvas = nullptr;
    throw;
  }
  FPaintCanvas = nullptr;
}

void TCustomXGrid::DrawAllRows() {
  // Scrolled rows go first and fixed rows after them, so where the two overlap the fixed rows stay
  // on top.
  const TRect& v = FGCache.VisibleGrid;
  if (FGCache.ValidRows)
    for (Integer r = v.Top; r <= v.Bottom; ++r) DrawRow(r);
  for (Integer r = 0; r < FFixedRows && r < RowCount(); ++r) DrawRow(r);
}

void TCustomXGrid::DrawRow(Integer aRow) {
  Integer top = 0, bottom = 0;
  // Rows without a position or without height are left out, which also covers hidden ones of
  // height 0.
  if (!ColRowToOffset(false, true, aRow, top, bottom) || bottom <= top) return;
  const TGridCache& c = FGCache;
  // Only what meets the part being painted.
  const TRect& clip = GridCanvas()->ClipRect();
  // Bottom and right edges are exclusive. With a clip from 40 to 80, a row from 20 to 40 and one
  // from 80 to 100 are both skipped.
  if (bottom <= std::max(0, clip.Top) || top >= std::min(c.ClientHeight, clip.Bottom)) return;
  auto drawOne = [&](Integer aCol, TxGridDrawState aState) {
    Integer left = 0, right = 0;
    if (!ColRowToOffset(true, true, aCol, left, right) || right <= left || right <= std::max(0, clip.Left) ||
        left >= std::min(c.ClientWidth, clip.Right))
      return;
    // Fixed columns arrive here with xgdFixed alone, so hot and pushed have to be added; for the
    // other columns GetGridDrawState has already done it. While the mouse holds a cell down, no
    // cell is shown as hot.
    if (c.HotCell == TPoint{aCol, aRow} && !(c.PushedCell.X >= 0 && c.PushedMouse)) {
      aState.Include(xgdHot);
      // Records that the hot look is really on the screen, which is only known once the cell has
      // passed the tests above.
      FGCache.HotCellPainted = true;
    }
    if (c.PushedMouse && c.PushedCell == TPoint{aCol, aRow}) aState.Include(xgdPushed);
    DrawCell(aCol, aRow, TRect{left, top, right, bottom}, aState);
  };
  if (c.ValidCols)
    for (Integer col = c.VisibleGrid.Left; col <= c.VisibleGrid.Right; ++col)
      drawOne(col, GetGridDrawState(col, aRow));
  // With row selection it is enough that the row is in view, even if the focused column is
  // scrolled away. The frame is drawn between the scrolled and the fixed columns, so the fixed
  // ones cover any part that reaches under them.
  if (FFocusRectVisible && aRow == FRow && !FEditorMode &&
      ((FOptions.Contains(xgoRowSelect) && aRow >= c.VisibleGrid.Top && aRow <= c.VisibleGrid.Bottom) ||
       IsCellVisible(FCol, FRow)))
    DrawFocusRect(FCol, FRow, CellRect(FCol, FRow));
  for (Integer col = 0; col < FFixedCols && col < ColCount(); ++col) drawOne(col, TxGridDrawState{xgdFixed});
}

TxGridDrawState TCustomXGrid::GetGridDrawState(Integer aCol, Integer aRow) const {
  TxGridDrawState state;
  // The first match wins: a cell in a fixed row is never reported as selected, and the focused
  // cell counts as selected without asking GetIsCellSelected. Fixed columns are not tested here;
  // DrawRow gives them their state itself.
  if (aRow < FFixedRows)
    state = {xgdFixed};
  else if (aCol == FCol && aRow == FRow)
    state = {xgdSelected, xgdFocused};
  else if (GetIsCellSelected(aCol, aRow))
    state = {xgdSelected};
  if (FGCache.HotCell == TPoint{aCol, aRow} && !(FGCache.PushedCell.X >= 0 && FGCache.PushedMouse))
    state.Include(xgdHot);
  if (FGCache.PushedMouse && FGCache.PushedCell == TPoint{aCol, aRow}) state.Include(xgdPushed);
  return state;
}

void TCustomXGrid::GetSelectedState(TxGridDrawState AState, bool& IsSelected) const {
  // The focused cell carries xgdSelected too, but keeps its normal colours unless
  // xgoDrawFocusSelected is set or whole rows are selected without the relaxed option. The other
  // selected cells are unaffected.
  IsSelected = AState.Contains(xgdSelected);
  if (AState.Contains(xgdSelected) && AState.Contains(xgdFocused))
    IsSelected = FOptions.Contains(xgoDrawFocusSelected) ||
                 (FOptions.Contains(xgoRowSelect) && !FOptions.Contains(xgoRelaxedRowSelect));
}

void TCustomXGrid::DrawCell(Integer aCol, Integer aRow, TRect aRect, TxGridDrawState aState) {
  // The canvas is prepared before the fill, so a brush colour set by the OnPrepareCanvas handler
  // becomes the cell's background. The lines follow the fill, which would otherwise wipe them out.
  // No text is drawn at this level.
  PrepareCanvas(aCol, aRow, aState);
  TCanvas* canvas = GridCanvas();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->FillRect(aRect);
  DrawCellGrid(aCol, aRow, aRect, aState);
}

void TCustomXGrid::SetCanvasFont(TFont* AFont) {
  TCanvas* canvas = GridCanvas();
  // The same pointer is not enough to skip the work: PrepareCanvas changes the colour of the
  // canvas font directly, and the font object itself may have been edited, so the visible
  // attributes are compared as well.
  if (AFont == FLastFont && canvas->Font()->Name() == AFont->Name() && canvas->Font()->Size() == AFont->Size() &&
      canvas->Font()->Color() == AFont->Color() && canvas->Font()->Style() == AFont->Style())
    return;
  canvas->SetFont(AFont);
  FLastFont = AFont;
}

void TCustomXGrid::PrepareCanvas(Integer aCol, Integer aRow, TxGridDrawState aState) {
  TCanvas* canvas = GridCanvas();
  // Without default drawing the cell gets plain window colours and the default text style;
  // selection, column colours and banding are left to the handler, which is still called.
  if (!FDefaultDrawing) {
    canvas->Brush()->SetColor(clWindow);
    canvas->Font()->SetColor(clWindowText);
    FCanvasTextStyle = FDefaultTextStyle;
    DoPrepareCanvas(aCol, aRow, aState);
    return;
  }
  canvas->Pen()->SetMode(pmCopy);
  const bool fixed = aState.Contains(xgdFixed);
  bool selected = false;
  GetSelectedState(aState, selected);
  if (selected) {
    canvas->Brush()->SetColor(Focused() ? SelectedColor() : SelectedUnfocusedColor);
    SetCanvasFont(GetColumnFont(aCol, false));
    const TxGridColumn* column = ColumnFromGridColumn(aCol);
    // Cells of a button column below the titles keep the column's own font colour even when
    // selected.
    if (!(column && column->ButtonStyle() == cbsxButtonColumn && aRow >= FFixedRows))
      canvas->Font()->SetColor(clHighlightText);
    // The canvas font may no longer match the column's font, so the next cell is made to set it
    // afresh.
    FLastFont = nullptr;
  } else {
    TColor colour = GetColumnColor(aCol, fixed);
    if (fixed && aState.Contains(xgdHot)) colour = FixedHotColor;
    // Only cells that still have the grid's own colour are banded; a column with a colour of its
    // own keeps it.
    if (!fixed && colour == Color() && colour != FAlternateColor) {
      // With FAltColorStartNormal the count starts at the first row below the fixed ones, so that
      // row is always normal. Otherwise the absolute row number decides: with two fixed rows, row
      // 3 is alternate either way, but with one fixed row, row 1 is normal in the first case and
      // alternate in the second.
      const bool alternate = FAltColorStartNormal ? ((aRow - FFixedRows) & 1) != 0 : (aRow & 1) != 0;
      if (alternate) colour = FAlternateColor;
    }
    // The current row replaces a white or window background by RowHighLightColor and darkens other
    // colours, so that column colours and bands stay recognisable. This includes the fixed cells
    // of that row.
    if (FOptions.Contains(xgoRowHightLight) && aRow == FRow) {
      if (colour == clWindow || colour == clWhite) {
        colour = RowHighLightColor;
      } else {
        // System colours are only identifiers, so they are resolved to real channel values before
        // the arithmetic. Each channel loses 30 and stops at 0: 200 becomes 170, 20 becomes 0.
        const LongInt rgb = ColorToRGB(colour);
        auto darker = [](Integer v) { return v > 30 ? v - 30 : 0; };
        colour = RGBToColor(darker(rgb & 0xFF), darker((rgb >> 8) & 0xFF), darker((rgb >> 16) & 0xFF));
      }
    }
    canvas->Brush()->SetColor(colour);
    // A fixed column's cells below the fixed rows are not titles and use the column's normal font.
    const bool title = fixed && aRow < FFixedRows;
    TFont* font = GetColumnFont(aCol, title);
    SetCanvasFont(font);
    if (IsRowsHighLightsStored()) {
      if (title) {
        // With either row option on, the rows other than the current one are passed on, fixed
        // cells included; with both off, the non-fixed cells of all rows are. The call comes after
        // the brush and font are set, so whatever it sets on them prevails.
        canvas->Font()->SetColor(font->Color());
      } else if (((FOptions.Contains(xgoRowHightLight) || FOptions.Contains(xgoRowSelect)) && aRow != FRow) ||
                 (!FOptions.Contains(xgoRowHightLight) && !FOptions.Contains(xgoRowSelect) && !fixed)) {
        PrepareRowHighlight(aCol, aRow, aState);
      }
    }
  }
  TTextStyle style = FDefaultTextStyle;
  style.Alignment = GetColumnAlignment(aCol, fixed);
  style.Layout = GetColumnLayout(aCol, fixed);
  const TxGridColumn* column = ColumnFromGridColumn(aCol);
  // Accelerator marks are handled only in title cells whose column asks for it; elsewhere an "&"
  // is ordinary text.
  style.ShowPrefix = fixed && aRow < FFixedRows && column && column->Title()->PrefixOption() != poxNone;
  style.RightToLeft = false;
  style.EndEllipsis = FOptions.Contains(xgoCellEllipsis);
  // The style is stored before the handler runs, and DrawCellText reads it from this field
  // afterwards. PrepareCanvas must therefore run for a cell before its text is drawn.
  FCanvasTextStyle = style;
  DoPrepareCanvas(aCol, aRow, aState);
}

void TCustomXGrid::DoPrepareCanvas(Integer aCol, Integer aRow, TxGridDrawState aState) {
  if (OnPrepareCanvas) OnPrepareCanvas(this, aCol, aRow, aState);
}

void TCustomXGrid::DrawCellGrid(Integer aCol, Integer aRow, const TRect& aRect, TxGridDrawState aState) {
  TCanvas* canvas = GridCanvas();
  TPen* pen = canvas->Pen();
  const TRect& r = aRect;
  bool horz = false, vert = false;
  if (aState.Contains(xgdFixed)) {
    pen->SetStyle(psSolid);
    pen->SetWidth(FGridLineWidth > 0 ? 1 : 0);
    if (!FFlat) {
      // Native titles get no lines at all from here, not even the dark ones further down.
      if (FTitleStyle == tsxNative) return;
      if (FGridLineWidth > 0) {
        // Light on the top and left with shadow on the bottom and right looks raised; a pushed
        // cell swaps the two and looks sunken.
        pen->SetColor(aState.Contains(xgdPushed) ? clBtnShadow : clBtnHighlight);
        canvas->MoveTo(r.Right - 1, r.Top);
        canvas->LineTo(r.Left, r.Top);
        canvas->LineTo(r.Left, r.Bottom);
        if (FTitleStyle == tsxStandard) {
          pen->SetColor(aState.Contains(xgdPushed) ? clBtnHighlight : clBtnShadow);
          // The shadow lies one pixel further in, leaving the last row and column of pixels to the
          // dark lines below. In a cell from 0 to 20 the shadow is at 18 and the dark line at 19.
          canvas->MoveTo(r.Left + 1, r.Bottom - 2);
          canvas->LineTo(r.Right - 2, r.Bottom - 2);
          canvas->LineTo(r.Right - 2, r.Top);
        }
      }
    }
    pen->SetColor(cl3DDkShadowColor());
    horz = FOptions.Contains(xgoFixedHorzLine);
    vert = FOptions.Contains(xgoFixedVertLine);
  } else {
    pen->SetStyle(FGridLineStyle);
    pen->SetColor(FGridLineColor);
    pen->SetWidth(FGridLineWidth);
    horz = FOptions.Contains(xgoHorzLine);
    vert = FOptions.Contains(xgoVertLine);
  }
  if (FGridLineWidth < 1) return;
  if (horz) {
    // Lines lie inside the cell, on its last pixels. LineTo leaves out its end point, so going to
    // r.Right still paints the pixel at r.Right - 1.
    canvas->MoveTo(r.Left, r.Bottom - 1);
    canvas->LineTo(r.Right, r.Bottom - 1);
  }
  if (vert) {
    canvas->MoveTo(r.Right - 1, r.Top);
    canvas->LineTo(r.Right - 1, r.Bottom);
  }
}

void TCustomXGrid::DrawCellText(Integer aCol, Integer aRow, const TRect& aRect, TxGridDrawState aState,
                                const AnsiString& aText) {
  TRect r = aRect;
  // The right margin of 3 applies to every alignment; right-aligned text gets one more, 4 in all.
  r.Right -= 3;
  const TTextStyle& style = FCanvasTextStyle;
  if (style.Alignment == taLeftJustify)
    r.Left += 3;
  else if (style.Alignment == taRightJustify)
    r.Right -= 1;
  if (style.Layout == tlTop)
    r.Top += 3;
  else if (style.Layout == tlBottom)
    r.Bottom -= 3;
  // Margins can exceed a narrow cell. Left-aligned from 10 to 12, Right becomes 9 and Left 13;
  // Right is then raised to 13, the rectangle is empty and no text is drawn.
  if (r.Right < r.Left) r.Right = r.Left;
  if (r.Bottom < r.Top) r.Bottom = r.Top;
  if (r.Right > r.Left && r.Bottom > r.Top) DrawStyledText(GridCanvas(), r, aText, style);
}

void TCustomXGrid::DrawColumnText(Integer aCol, Integer aRow, TRect aRect, TxGridDrawState aState) {
  // The image goes first because it cuts its own strip off aRect, a local copy here, and the text
  // then gets what is left.
  if (TxGridColumn* column = ColumnFromGridColumn(aCol); column && column->Title()->ImageIndex() >= 0 && FTitleImageList)
    DrawColumnTitleImage(aRect, aCol, column->Title()->ImageIndex());
  DrawCellText(aCol, aRow, aRect, aState, GetColumnTitle(aCol));
}

void TCustomXGrid::DrawColumnTitleImage(TRect& ARect, Integer aCol, Integer ImageIndex) {
  if (!FTitleImageList || ImageIndex < 0 || ImageIndex >= FTitleImageList->Count()) return;
  // Two pixels are kept free on each side of the image. In a cell of 40 by 20 the room is 36 by
  // 16.
  const Integer w = ARect.Right - ARect.Left - 4, h = ARect.Bottom - ARect.Top - 4;
  Integer iw = FTitleImageList->Width(), ih = FTitleImageList->Height();
  // An image larger than the room is stretched into it.
  bool stretch = false;
  // Width and height are cut down separately, so proportions are not kept: a 24 by 24 image in a
  // room of 36 by 16 becomes 24 by 16. The pointers let the loop write back to iw and ih.
  for (auto [size, room] : {std::pair<Integer*, Integer>{&iw, w}, {&ih, h}})
    if (*size > room) {
      *size = room;
      stretch = true;
    }
  TxGridColumn* column = ColumnFromGridColumn(aCol);
  const TButtonLayout layout = column ? column->Title()->ImageLayout() : blGlyphRight;
  Integer x = 0, y = 0;
  // This centres the image across the side it sits on; the switch sets the other coordinate and
  // takes the strip off ARect.
  if (layout == blGlyphLeft || layout == blGlyphRight)
    y = ARect.Top + (h - ih) / 2 + 2;
  else
    x = ARect.Left + (w - iw) / 2 + 2;
  switch (layout) {
    case blGlyphLeft:
      x = ARect.Left + 2;
      ARect.Left += iw + 4;
      break;
    case blGlyphRight:
      // The edge moves first and the image is placed beyond it: with Right = 100 and iw = 16,
      // Right becomes 80 and the image covers 82 to 98.
      ARect.Right -= iw + 4;
      x = ARect.Right + 2;
      break;
    case blGlyphTop:
      y = ARect.Top + 2;
      ARect.Top += ih + 4;
      break;
    case blGlyphBottom:
      ARect.Bottom -= ih + 4;
      y = ARect.Bottom + 2;
      break;
  }
  if (stretch) {
    // In a cell less than 5 pixels wide or high the room is zero or negative, and nothing is
    // drawn.
    if (iw > 0 && ih > 0) GridCanvas()->StretchDraw({x, y, x + iw, y + ih}, FTitleImageList->Image(ImageIndex));
  } else {
    FTitleImageList->Draw(GridCanvas(), x, y, ImageIndex, true);
  }
}

TBitmap* TCustomXGrid::GetImageForCheckBox(Integer aCol, Integer aRow, TCheckBoxState CheckedState) {
  // The standard image is offered to the handler, and the result may be null; DrawCheckboxBitmap
  // then draws a box itself.
  TBitmap* bitmap = CheckBitmap(CheckedState);
  if (OnUserCheckboxBitmap) OnUserCheckboxBitmap(this, aCol, aRow, CheckedState, bitmap);
  return bitmap;
}

void TCustomXGrid::DrawCheckboxBitmap(Integer aCol, Integer aRow, const TRect& aRect, TCheckBoxState CheckedState) {
  // Column alignment counts only when columns are in use; otherwise the box is centred. Vertically
  // it is always centred.
  const TAlignment alignment = FColumns->Enabled() ? GetColumnAlignment(aCol, false) : taCenter;
  TBitmap* bitmap = GetImageForCheckBox(aCol, aRow, CheckedState);
  const Integer w = bitmap ? bitmap->Width() : 13, h = bitmap ? bitmap->Height() : 13;
  Integer x = (aRect.Left + aRect.Right - w) / 2;
  if (alignment == taLeftJustify)
    x = aRect.Left + 3;
  else if (alignment == taRightJustify)
    x = aRect.Right - w - 3 - 1;
  const Integer y = (aRect.Top + aRect.Bottom - h) / 2;
  if (bitmap) {
    GridCanvas()->Draw(x, y, bitmap);
    return;
  }
  // Without images: a drawn box of the same size.
  TCanvas* canvas = GridCanvas();
  canvas->Brush()->SetColor(clWhite);
  canvas->Pen()->SetColor(clGray);
  canvas->Pen()->SetWidth(1);
  canvas->Rectangle(x, y, x + w, y + h);
  if (CheckedState != cbUnchecked) {
    // The third state shows the same inner square in grey. With the 13 pixel box and 3 pixels of
    // inset it is 7 by 7.
    canvas->Brush()->SetColor(CheckedState == cbChecked ? clBlack : clGray);
    canvas->FillRect(x + 3, y + 3, x + w - 3, y + h - 3);
  }
}

void TCustomXGrid::DrawButtonCell(Integer aCol, Integer aRow, TRect aRect, TxGridDrawState aState) {
  aRect.Left += 2;
  aRect.Right -= 2;
  TCanvas* canvas = GridCanvas();
  const bool pushed = aState.Contains(xgdPushed);
  canvas->Brush()->SetStyle(bsSolid);
  // Pushed takes precedence over hot, so a held button does not light up.
  canvas->Brush()->SetColor(aState.Contains(xgdHot) && !pushed ? cl3DLightColor() : clBtnFace);
  canvas->FillRect(aRect);
  canvas->Pen()->SetWidth(1);
  canvas->Pen()->SetStyle(psSolid);
  canvas->Pen()->SetColor(pushed ? clBtnShadow : clBtnHighlight);
  // One path runs round the button from the lower left: up and right in the first colour, then
  // down and back in the second. The colour change depends on the pen position left by the
  // previous LineTo.
  canvas->MoveTo(aRect.Left, aRect.Bottom - 1);
  canvas->LineTo(aRect.Left, aRect.Top);
  canvas->LineTo(aRect.Right - 1, aRect.Top);
  canvas->Pen()->SetColor(pushed ? clBtnHighlight : clBtnShadow);
  canvas->LineTo(aRect.Right - 1, aRect.Bottom - 1);
  canvas->LineTo(aRect.Left, aRect.Bottom - 1);
}

void TCustomXGrid::DrawThemedHeaderCell(Integer aCol, Integer aRow, const TRect& aRect, TxGridDrawState aState) {
  TCanvas* canvas = GridCanvas();
  canvas->Brush()->SetStyle(bsSolid);
  canvas->Brush()->SetColor(aState.Contains(xgdPushed) ? clBtnShadow
                            : aState.Contains(xgdHot)  ? cl3DLightColor()
                                                       : clBtnFace);
  canvas->FillRect(aRect);
  canvas->Pen()->SetColor(clBtnShadow);
  canvas->MoveTo(aRect.Left, aRect.Bottom - 1);
  canvas->LineTo(aRect.Right - 1, aRect.Bottom - 1);
  // Only the bottom and right edges are drawn. Ending at Top - 1 makes the topmost pixel part of
  // the line, as the end point itself is not painted.
  canvas->LineTo(aRect.Right - 1, aRect.Top - 1);
}

void TCustomXGrid::DrawRubberRect(TCanvas* ACanvas, const TRect& aRect, TColor AColor) {
  // Every second pixel is set, going clockwise, with each side starting afresh at its own corner.
  // Right and Bottom are exclusive, hence the - 1.
  for (Integer x = aRect.Left; x < aRect.Right; x += 2) ACanvas->SetPixel(x, aRect.Top, AColor);
  for (Integer y = aRect.Top; y < aRect.Bottom; y += 2) ACanvas->SetPixel(aRect.Right - 1, y, AColor);
  for (Integer x = aRect.Right - 1; x >= aRect.Left; x -= 2) ACanvas->SetPixel(x, aRect.Bottom - 1, AColor);
  for (Integer y = aRect.Bottom - 1; y >= aRect.Top; y -= 2) ACanvas->SetPixel(aRect.Left, y, AColor);
}

void TCustomXGrid::DrawXORLine(bool IsColumn, Integer APos) {
  TCanvas* canvas = GridCanvas();
  TPen* pen = canvas->Pen();
  const TPenMode mode = pen->Mode();
  const TColor colour = pen->Color();
  // White in XOR mode inverts what is there, so drawing the same line a second time restores the
  // picture. The caller erases a line by repeating the call with the same APos.
  pen->SetColor(clWhite);
  pen->SetMode(pmXor);
  pen->SetWidth(1);
  if (IsColumn) {
    canvas->MoveTo(APos, 0);
    canvas->LineTo(APos, FGCache.GridHeight);
  } else {
    canvas->MoveTo(0, APos);
    canvas->LineTo(FGCache.GridWidth, APos);
  }
  // Mode and colour are put back, since a pen left in XOR mode would spoil later drawing; the
  // width remains 1.
  pen->SetMode(mode);
  pen->SetColor(colour);
}
