#!/usr/bin/env python3
"""Writes a script program of about N lines (default 16000) for the compile
benchmark: many routines with declarations, expressions and statements."""
import sys

lines_wanted = int(sys.argv[1]) if len(sys.argv) > 1 else 16000
out = ['program big;', 'type', '  TItem = class', '  public', '    Value: Integer;',
       '    function Twice: Integer;', '  end;', 'var', '  Total: Integer;', '  Item: TItem;',
       'function TItem.Twice: Integer;', 'begin', '  Result := Value * 2;', 'end;']
n = 0
while len(out) < lines_wanted - 20:
    out += [
        f'function Step{n}(A, B: Integer; S: String = \'x\'): Integer;',
        'var',
        '  i, k: Integer;',
        '  t: String;',
        'begin',
        '  k := 0;',
        '  t := S + IntToStr(A);',
        '  for i := 1 to B do begin',
        '    if (i mod 3 = 0) and (k < 100) then',
        '      k := k + i * 2',
        '    else',
        '      k := k - 1;',
        '    case i of',
        '      1, 2: k := k + 1;',
        '    else',
        '      k := k + Length(t);',
        '    end;',
        '  end;',
        '  while k > 1000 do k := k div 2;',
        '  Result := k + A;',
        'end;',
    ]
    n += 1
out += ['begin', '  Total := 0;', '  Item := TItem.Create;', '  Item.Value := 3;']
for i in range(0, n, max(1, n // 10)):
    out.append(f'  Total := Total + Step{i}({i}, 5);')
out += ['  Print(Total + Item.Twice);', '  Item.Free;', 'end.']
sys.stdout.write('\n'.join(out) + '\n')
