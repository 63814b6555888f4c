// vprun: exit=1
program p;
// The unit file names another unit and uses itself by its file name.
uses ChainUnit;
begin
end.
