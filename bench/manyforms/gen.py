"""Writes a script project whose form holds COUNT sibling labels in its
stored text, each a field of the form's class; the program creates the
form, frees it and ends.  With alTop the labels are aligned to the top,
with panel they are the children of a panel on the form.
    gen.py PATH COUNT [alTop|panel]"""
import sys

path, count = sys.argv[1], int(sys.argv[2])
mode = sys.argv[3] if len(sys.argv) > 3 else ''
align = '    Align = alTop\n' if mode == 'alTop' else ''
objects = ''.join(
    f'  object Label{i}: TLabel\n{align}    Left = {i % 50 * 16}\n    Top = {i // 50 % 40 * 12}\n'
    f"    Caption = 'Метка {i}'\n  end\n" for i in range(count))
fields = ''.join(f'    Label{i}: TLabel;\n' for i in range(count))
if mode == 'panel':
    objects = '  object Panel1: TPanel\n    Width = 700\n    Height = 400\n' + objects + '  end\n'
    fields += '    Panel1: TPanel;\n'
project = f'''<?xml version="1.0" encoding="UTF-8"?>
<VelmoEngineApp>
  <Metadata>
    <Main>
      <Code><![CDATA[program Main;
uses Unit1;
var F: TForm1;
begin
  F := TForm1.Create(nil);
  F.Free;
  Application.Terminate;
end.
]]></Code>
      <Child>
        <Unit1>
          <Code><![CDATA[unit Unit1;
interface
type
  TForm1 = class(TForm)
{fields}  end;
implementation
end.
]]></Code>
          <Object ClassName="TForm1"><![CDATA[object Form1: TForm1
  Width = 800
  Height = 500
{objects}end
]]></Object>
        </Unit1>
      </Child>
    </Main>
  </Metadata>
</VelmoEngineApp>
'''
with open(path, 'w', encoding='utf-8') as f:
    f.write(project)
