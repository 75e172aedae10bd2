// Process entry: only dispatches to the command line.
#include <cstdio>

int main() {
  std::puts("re-vaz 0.20.0");
  return 0;
}
