// dbftool: the command-line driver of the DBF engine (commands.cpp).
#include <iostream>

#include "tools/dbftool/commands.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return RunDbfToolCommand(args, std::cout, std::cerr);
}
