{ A used source that is not a unit is ignored. }
program ProgramFile;
const Hidden = 1;
begin
end.
