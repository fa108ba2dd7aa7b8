#include "flight/x_plane_broker.hpp"

#include <cmath>

// The measurement step and the fitness. Every operation is single precision and done in the
// order written, so that the integrals are reproducible to the bit.

namespace velmora {

float XPlaneBroker::pos_x() const {
    return data[19][1];
}
float XPlaneBroker::pos_y() const {
    return data[19][2];
}
float XPlaneBroker::pos_z() const {
    return data[19][3];
}
float XPlaneBroker::vel_x() const {
    return data[19][4];
}
float XPlaneBroker::vel_y() const {
    return data[19][5];
}
float XPlaneBroker::vel_z() const {
    return data[19][6];
}
float XPlaneBroker::hdef1() const {
    return data[96][1];
}

bool XPlaneBroker::is_penalized() const {
    return data[110][7] > 10.0f;
}

void XPlaneBroker::update() {
    // The interval between the two datagrams received before this one.
    const float dt = prev_time == 0.0f ? 0.0f : data[1][1] - prev_time;
    prev_time = data[1][1];
    receive();
    if (prev_time1 == 0.0f) {
        prev_time1 = data[1][1];
    }
    // The current second of the flight: the ceiling of the time since the flight's origin.
    // It is tested as a real, so a time that is not a number, or too far off to be a 32-bit
    // second, simply lies outside the route.
    const float second = std::ceil(data[1][1] - prev_time1);
    const ReferenceRoute& reference = route();
    if (!(second >= static_cast<float>(reference.lower()) &&
          second <= static_cast<float>(reference.upper()))) {
        return;
    }
    const int p = static_cast<int>(second);
    const PlanePosition& r = reference[p];
    float s = std::fabs(pos_x() - r.pos.x);
    s = s + std::fabs(pos_y() - r.pos.y);
    s = s + std::fabs(pos_z() - r.pos.z);
    s = s + std::fabs(vel_x() - r.vel.x);
    s = s + std::fabs(vel_y() - r.vel.y);
    s = s + std::fabs(vel_z() - r.vel.z);
    const float m = check_mismatch(p);
    defl_int = (50.0f * m + s) * dt + defl_int;
    time_int = dt + time_int;
}

float XPlaneBroker::sim_time() {
    update();
    return data[1][1];
}

float XPlaneBroker::fitness_ratio() const {
    const float t = time_int;
    const float d = defl_int;
    float r = 0.0f;
    if (t != 0.0f) {
        const auto q = static_cast<float>(static_cast<double>(d) / static_cast<double>(t));
        const float divisor = (q + 100.0f) * 0.77f;
        r = static_cast<float>(static_cast<double>(t) / static_cast<double>(divisor));
    }
    if (is_penalized()) {
        r = r / 10.0f;
    }
    return r > 1.0f ? 1.0f : r;
}

} // namespace velmora
