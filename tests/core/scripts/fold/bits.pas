// vprun: | --pplus | --russian
program p;
const
  ShlEdge = 1 shl 31;
  ShlWrap = 1 shl 32;
  ShrNegative = -1 shr 28;
  NotFive = not 5;
  NotTrue = not True;
  AndBits = 12 and 10;
  OrBits = 12 or 10;
  XorBits = 12 xor 10;
  Arrows = (1 << 4) + (256 >> 4);
  Chain = 1 + 2 * 3;
  Texts = 'ab' + 'cd';
  IntDiv = 7 div 2;
  IntMod = -7 mod 2;
  Ratio = 7 / 2;
  Wide = 2147483647 + 1;
begin
  Print(ShlEdge);
  Print(ShlWrap);
  Print(ShrNegative);
  Print(NotFive);
  Print(NotTrue);
  Print(AndBits);
  Print(OrBits);
  Print(XorBits);
  Print(Arrows);
  Print(Chain);
  Print(Texts);
  Print(IntDiv);
  Print(IntMod);
  Print(Ratio);
  Print(Wide);
  Print(VarType(Wide));
end.
