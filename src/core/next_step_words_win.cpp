/*
 * Makes the Windows sentences the default wherever nextStep gets no system.
 */
#include "core/next_step.h"

namespace korvan::core {

WordsFor thisSystemsWords() { return WordsFor::Windows; }

} // namespace korvan::core
