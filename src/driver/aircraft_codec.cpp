/*
 * Tests, writes and rebuilds the aircraft object with three free functions, gathered at the end
 * into one table of pointers through which the evolution's encoder and decoder reach them.
 */
#include "driver/aircraft_codec.hpp"

#include "flight/xplane_co.hpp"

#include <memory>
#include <string>

namespace velmora {

namespace {

bool is_aircraft(const GeneticControlObject& object) {
    return dynamic_cast<const XplaneCo*>(&object) != nullptr;
}

void save_aircraft(StoreWriter& out, const GeneticControlObject& object) {
    // A cast to a reference throws std::bad_cast for another class, so callers ask is_aircraft
    // first, as save_computers does.
    const auto& aircraft = dynamic_cast<const XplaneCo&>(object);
    out.i32(aircraft.timeout_sec());
    out.f32(aircraft.prev_time());
}

std::shared_ptr<GeneticControlObject> load_aircraft(StoreReader& in) {
    const std::int32_t timeout =
        in.i32_in(0, XplaneCo::max_timeout_sec, "the evaluation span of the aircraft object");
    if (timeout % 2 != 0) {
        // The span grows from 10 by 2 at a time; an odd one would never reach its end.
        in.fail("the evaluation span of the aircraft object is odd (" + std::to_string(timeout) +
                ").");
    }
    const float prev_time = in.f32();
    return std::make_shared<XplaneCo>(timeout, prev_time);
}

} // namespace

const ControlObjectCodec aircraft_codec{"XplaneCo", is_aircraft, save_aircraft, load_aircraft};

} // namespace velmora
