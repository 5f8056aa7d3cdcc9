// A pseudo-terminal pair for tests that need a real terminal device: the
// slave stands in for a serial device node or for a program's controlling
// terminal, the master sees what is written to it. Both ends close with the
// pair.
#pragma once

#include <string>

namespace korvan::testing {

class PtyPair {
public:
    // Throws std::system_error when the system gives no pseudo-terminal.
    PtyPair();
    ~PtyPair();
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    int master() const { return master_; }
    const std::string& slavePath() const { return slavePath_; }

private:
    int master_;
    std::string slavePath_;
};

} // namespace korvan::testing
