#pragma once

// A flight over the scripted simulator for the flight-task tests: a broker over a scripted link
// stands in the place of the shared broker for the life of the fixture, measured against a
// reference route and check table of the test's own instead of the files.

#include "flight/reference_files.hpp"
#include "flight/x_plane_broker.hpp"
#include "testkit/scripted_simulator.hpp"

#include <cstdint>
#include <cstring>
#include <memory>

namespace velmora::flight_test {

class ScriptedFlight {
public:
    ScriptedFlight() : route(1, reference_seconds), checks(reference_seconds, check_columns) {
        // No check cell is compared unless a test asks for it.
        for (int p = 1; p <= checks.rows(); ++p) {
            for (int i = 1; i <= checks.columns(); ++i) {
                checks.put(-1, p, i);
            }
        }
        std::unique_ptr<XPlaneBroker> owned = sim.make_broker();
        b = owned.get();
        b->use_reference_tables(&route, &checks);
        previous_ = exchange_shared_broker(std::move(owned));
    }
    ~ScriptedFlight() { exchange_shared_broker(std::move(previous_)); }
    ScriptedFlight(const ScriptedFlight&) = delete;
    ScriptedFlight& operator=(const ScriptedFlight&) = delete;

    ScriptedSimulator sim;
    ReferenceRoute route;
    CheckTable checks;
    // The broker in the shared place, which broker() now returns.
    XPlaneBroker* b = nullptr;

private:
    std::unique_ptr<XPlaneBroker> previous_;
};

// A record of set s whose fields 1..8 are the given values (the rest 0).
inline DataRecord record(int s, std::array<float, 8> fields) {
    return DataRecord{s, fields};
}

// The single-precision real with bit pattern bits, and the bit pattern of x.
inline float from_bits(std::uint32_t bits) {
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}
inline std::uint32_t bits_of(float x) {
    std::uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}

// A staged row as sent: -999 in every field, then the given fields.
inline DataRecord staged(int s, std::initializer_list<std::pair<int, float>> fields) {
    DataRecord r{s, {}};
    r.fields.fill(-999.0f);
    for (const auto& [k, v] : fields) {
        r.fields[static_cast<std::size_t>(k - 1)] = v;
    }
    return r;
}

} // namespace velmora::flight_test
