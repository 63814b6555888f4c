unit NoImplUnit;
interface
const X = 1;
