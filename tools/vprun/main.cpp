// vprun: the script core's command-line runner for tests and benchmarks.
#include <cstdio>

int main(int argc, char** argv) {
  std::fprintf(stderr, "usage: vprun [--tokens] [--pplus] [--russian] FILE\n");
  return 2;
}
