// vprun: --listen | --pplus --listen
program p;
const
  Greeting = 'Здравствуй';
  Count = 3;

begin
  Print(Greeting);
  Print(Count);
  { a comment
    across lines }
end.
