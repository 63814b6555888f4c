unit WithFinal;
interface
implementation
finalization
end.
