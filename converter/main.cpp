#include "converter/program.h"
#include "runtime/program.h"

int main(int argc, char** argv) {
  return runtime::runOnTerminal(argc, argv, converter::run);
}
