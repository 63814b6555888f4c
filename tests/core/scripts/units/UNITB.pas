{ The file name differs in case from the uses clause. }
unit UnitB;
interface
uses UnitA;
const BValue = 'B';
implementation
initialization
  Print('UnitB starts, A is ' + AValue);
end.
