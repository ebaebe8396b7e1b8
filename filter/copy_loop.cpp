#include "filter/copy_loop.h"

namespace filter {

void copyLoop(const FilterOptions& options, CopyPorts& ports, CopyState& state) {
  copyLoopOver(options, ports, state);
}

}  // namespace filter
