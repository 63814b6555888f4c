// The commands of dbftool (see commands.cpp for the list).
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Runs one command as the program does: AArgs is the command and its
// arguments (the program's arguments after its name); what the command
// prints goes to AOut, an error's description to AErr.  The exit status: 0,
// 1 after an error, 2 for arguments the command does not take.
int RunDbfToolCommand(const std::vector<std::string>& AArgs, std::ostream& AOut, std::ostream& AErr);
