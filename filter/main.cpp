// The filter on the real terminal, with the working directory's drive folders.
#include "filter/filter.h"
#include "runtime/program.h"

int main(int argc, char** argv) {
  return runtime::runOnTerminal(argc, argv, filter::run);
}
