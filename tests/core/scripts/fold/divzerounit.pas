unit DivZeroUnit;
interface
const
  Half = 1 div 2;
  Whole = Half div Half;
implementation
end.
