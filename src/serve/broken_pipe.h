// A reader of the service's standard error that goes away (a pipe into
// `head`, a journal restarted) must not end the service: on POSIX the
// write would raise SIGPIPE, which is ignored, so the write just fails and
// the log line is lost.
#pragma once

namespace korvan::serve {

void ignoreBrokenPipes();

} // namespace korvan::serve
