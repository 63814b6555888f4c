program columns;
// A page laid out by the script (OnManualBuild) in columns and rows: the
// page's column and row members, its run-time objects, its constructors.
// "$FIXTURE" is the hand-written report file.
var
  R: TfrReport;
  P, Q: TfrPage;
  Title: TfrBand;
  I: Integer;

procedure BandBegins(Band: TfrBand);
begin
  Title := Band;
end;

procedure Build(Page: TfrPage);
var
  O: TfrObject;
  Full: Boolean;
begin
  if not R.FinalPass then Exit;
  Page.ShowBandByName('ReportTitle1');
  O := Page.FindRTObject('TitleMemo');
  if O <> nil then Print('on the sheet: ' + Trim(O.Memo.Text));
  if Page.FindRTObject('Nothing') = nil then Print('no run-time Nothing');
  Print('rows layout: ' + BoolToStr(Page.RowsLayout));
  if not Page.RowsLayout then
  begin
    Page.StartColumn;
    Print('columns start at ' + IntToStr(Page.CurY));
    Page.NewColumn(Title);
    Print('column 2 starts at ' + IntToStr(Page.CurY));
    Page.NextColumn(Title);
    Print('past the last column, sheets: ' + IntToStr(R.EMFPages.Count) + ', at ' + IntToStr(Page.CurY));
  end
  else
  begin
    for I := 1 to 4 do
    begin
      Full := Page.AdvanceRow(Title);
      Print('advance ' + IntToStr(I) + ': ' + BoolToStr(Full) + ', at ' + IntToStr(Page.CurY) + ', row height ' +
        IntToStr(Page.LastRowHeight));
    end;
    Page.StartRowsLayoutNonDataBand(Title);
    Print('row started: ' + BoolToStr(Page.RowStarted) + ', at ' + IntToStr(Page.CurY));
  end;
end;

begin
  R := TfrReport.Create(nil);
  R.LoadFromXMLFile('$FIXTURE');
  P := R.Pages.Pages[0];
  P.ColCount := 2;
  R.OnBeginBand := @BandBegins;
  R.OnManualBuild := @Build;
  if R.PrepareReport then Print('prepared: ' + IntToStr(R.EMFPages.Count) + ' sheets');
  P.LayoutOrder := loRows;
  P.ColCount := 3;
  if R.PrepareReport then Print('prepared: ' + IntToStr(R.EMFPages.Count) + ' sheets');
  try
    P.NewColumn(nil);
  except
    on E: Exception do Print(E.ClassName + ': ' + E.Message);
  end;
  Print('FindObjectByID(-5): ' + IntToStr(P.FindObjectByID(-5)));
  // A constructor called on an object gets no instance from the script
  // language: nothing is made and the page stays as it was.
  Q := P.Create(11, 0, 0, poLandscape);
  if Q = nil then Print('no page made');
  Q := TfrPage.CreatePage;
  if Q = nil then Print('no page made');
  Print('page ' + IntToStr(P.pgSize) + ', margin ' + IntToStr(P.Margins.Left));
  R.Free;
end.
