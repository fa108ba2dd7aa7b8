#pragma once

#include "evolution/my_random.hpp"

#include <cstdint>

namespace velmora {

// Seeds both shared random sources and puts their cursors at the start, so that a test draws the
// same numbers whichever tests ran before it in the same program.
inline void seed_random_sources(std::int32_t selection_seed, std::int32_t state_seed) {
    selection_random().set_seed(selection_seed);
    selection_random().start();
    state_random().set_seed(state_seed);
    state_random().start();
}

} // namespace velmora
