/*
 * Makes the sentences for systems other than Windows nextStep's default.
 */
#include "core/next_step.h"

namespace korvan::core {

WordsFor thisSystemsWords() { return WordsFor::OtherSystems; }

} // namespace korvan::core
