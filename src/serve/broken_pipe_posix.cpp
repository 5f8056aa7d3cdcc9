/*
 * Ignores SIGPIPE process-wide, so writing to a closed pipe returns an error.
 */
#include "serve/broken_pipe.h"

#include <csignal>

namespace korvan::serve {

void ignoreBrokenPipes() { std::signal(SIGPIPE, SIG_IGN); }

} // namespace korvan::serve
