// vprun:
program scriptclasses;
type
  TPanel = class(TWidget)
    Кнопка: TWidget;
  public
    Note: String;
    destructor Destroy;
    procedure Show;
  end;

  TBigPanel = class(TPanel)
  public
    Size: Integer;
    Count: String;
  end;

destructor TPanel.Destroy;
begin
  Print('destroy ' + Caption + ' ' + Note);
end;

procedure TPanel.Show;
begin
  Print(Caption + ': ' + Кнопка.Caption + ', ' + КНОПКА.Caption);
end;

var
  Owner: TWidget;
  P: TPanel;
  B: TBigPanel;
  Button: TWidget;
begin
  // The constructor stub sees the script class being constructed.
  Owner := TWidget.Create(nil);
  P := TPanel.Create(Owner);
  P.Caption := 'panel';
  P.Note := 'note';
  Button := TWidget.Create(P);
  Button.Rename('Кнопка');
  Button.Caption := 'найдена';
  P.Show;
  Print(P.кНОПКА.Caption);
  // A published property comes before a script member, fields of the
  // derived class are there as well.
  B := TBigPanel.Create(Owner);
  B.Caption := 'big';
  B.Note := 'derived';
  B.Size := 3;
  Print(B.Note + ' ' + IntToStr(B.Size));
  B.Count := 5;
  Print(B.Total);
  // Freeing the owner frees both panels: the compiler is told, drops their
  // class data and runs each script destructor once.
  Owner.Free;
  Print('owner gone');
  P := TPanel.Create(nil);
  P.Caption := 'freed';
  P.Free;
  Print('end');
end.
