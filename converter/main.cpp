// The converter: its command line, then the dialogue on the real terminal.
#include "converter/command_line.h"

int main(int argc, char** argv) {
  return converter::runCommandLine(argc, argv);
}
