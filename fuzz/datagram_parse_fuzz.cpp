// Feeds arbitrary bytes to the broker as one received datagram, then runs the measurement on
// what it stored: the receive step, the parse of 19 slots, the route comparison, the 23 check
// predicates and the fitness. Only the failure of an oversized datagram may come out.

#include "flight/x_plane_broker.hpp"
#include "support/failure.hpp"
#include "testkit/repeating_link.hpp"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace {

using namespace velmora;

struct Tables {
    ReferenceRoute route{1, reference_seconds};
    CheckTable checks{reference_seconds, check_columns};

    Tables() {
        for (int p = 1; p <= reference_seconds; ++p) {
            route[p].pos.set(static_cast<float>(p), -1.0f, 0.5f);
            route[p].vel.set(0.25f, static_cast<float>(-p), 2.0f);
            for (int i = 1; i <= check_columns; ++i) {
                checks.put((p + i) % 4 - 1, p, i);
            }
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const Tables tables;
    XPlaneBroker broker(0, "127.0.0.1",
                        std::make_unique<RepeatingLink>(std::span<const Byte>(data, size)));
    broker.use_reference_tables(&tables.route, &tables.checks);
    broker.prev_time = 0.5f;
    broker.data[1][1] = 1.0f;
    try {
        broker.update();
        broker.prev_time1 = 0.25f; // so that the second step measures whatever time it reads
        broker.update();
    } catch (const Failure&) {
        if (size <= max_received_datagram_size) {
            __builtin_trap(); // only an oversized datagram may fail
        }
        return 0;
    }
    if (size > max_received_datagram_size) {
        __builtin_trap();
    }
    int holding = 0;
    for (int i = 1; i <= check_columns; ++i) {
        holding += broker.check_predicate(i) ? 1 : 0;
    }
    const float fitness = broker.fitness_ratio();
    if (!(fitness <= 1.0f) && fitness == fitness) {
        __builtin_trap();
    }
    return holding > 23 ? 1 : 0;
}
