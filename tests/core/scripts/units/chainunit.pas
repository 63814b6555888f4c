unit Elsewhere;
interface
uses ChainUnit;
implementation
end.
