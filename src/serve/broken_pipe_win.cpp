// Windows raises no signal for a write to a closed pipe; the write fails.
#include "serve/broken_pipe.h"

namespace korvan::serve {

void ignoreBrokenPipes() { }

} // namespace korvan::serve
