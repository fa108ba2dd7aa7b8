#pragma once

#include "driver/evolution_codec.hpp"

namespace velmora {

// The stored form of the aircraft object (class "XplaneCo"), the controlled object of the run's
// evolutions: its evaluation span (even, 0..300) and the simulated time at which its latest span
// started. Nothing else of it is stored: the simulator link and the reference tables are shared
// objects of the program.
extern const ControlObjectCodec aircraft_codec;

} // namespace velmora
