// The filter: its command line, then the dialogue on the real terminal.
#include "filter/command_line.h"

int main(int argc, char** argv) {
  return filter::runCommandLine(argc, argv);
}
