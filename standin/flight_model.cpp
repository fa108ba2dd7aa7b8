#include "standin/flight_model.hpp"

#include <algorithm>
#include <cmath>
#include <optional>
#include <string_view>

namespace velmora {

namespace {

// --- Aircraft and world --------------------------------------------------------------------

constexpr double gravity = 9.80665;        // m/s^2
constexpr double mass = 1100.0;            // kg
constexpr double wing_area = 16.2;         // m^2
constexpr double static_thrust = 3300.0;   // N at full throttle and rest
constexpr double thrust_fade_speed = 95.0; // m/s at which the propeller gives no more thrust
constexpr double lift_at_zero = 0.25;      // lift coefficient at zero angle of attack, flaps up
constexpr double lift_slope = 5.0;         // per radian
constexpr double lift_of_flaps = 0.7;      // added at full flaps
constexpr double max_lift = 1.45;          // flaps up; full flaps add flap_max_lift
constexpr double flap_max_lift = 0.5;
constexpr double drag_at_zero = 0.028;
constexpr double induced_drag = 0.045; // times the lift coefficient squared
constexpr double flap_drag = 0.05;     // at full flaps
constexpr double gear_drag = 0.012;    // gear down
constexpr double rolling_friction = 0.02;
constexpr double brake_friction = 0.5;
constexpr double flap_rate = 0.25;      // of full travel per second
constexpr double gear_rate = 1.0 / 6.0; // of full travel per second
constexpr double pitch_lag = 1.0;       // s, time constant of the pitch attitude
constexpr double max_pitch_rate = 0.07; // rad/s (4 degrees per second)

constexpr double runway_elevation = 119.0;   // m above sea level
constexpr double runway_heading = 183.0;     // degrees
constexpr double max_ground_pitch = 12.0;    // degrees, the tail touches beyond
constexpr double rotation_speed = 50.0;      // knots: below it the nose wheel stays down
constexpr double hard_touchdown = -3.0;      // m/s: a harder touchdown is a crash
constexpr double never_exceed_speed = 160.0; // knots

// The climb mode climbs at this speed; the flight director's pitch without a vertical mode.
constexpr double climb_speed = 36.0;      // m/s, 70 knots
constexpr double take_off_pitch = 8.0;    // degrees
constexpr double altitude_capture = 20.0; // m
constexpr double altitude_gain = 0.12;    // (m/s) per m of altitude error
constexpr double max_hold_climb = 2.5;    // m/s

// NAV1: two stations, placed in the runway's frame (metres along the runway heading from its
// start, and to the right of it), and the receiver's range.
struct Station {
    int frequency; // times 100
    double along;
    double right;
};
constexpr std::array<Station, 2> stations{{{11130, 27775.77, 484.8}, {11175, -9260.0, -150.0}}};
constexpr double nav_range = 40.0 * 1852.0;
constexpr double degrees_per_dot = 2.0;
constexpr double full_deflection_dots = 2.5;

constexpr double metres_per_nautical_mile = 1852.0;
constexpr double metres_per_second_per_knot = 1852.0 / 3600.0;
constexpr double degrees_per_radian = 57.29577951308232;
constexpr double pi = 3.141592653589793;

constexpr float unchanged = -999.0f;

// Set 103, field 4: the autothrottle mode that holds the selected airspeed (within 0.5).
constexpr float autothrottle_speed_mode = 2.0f;

// Field k of a record, numbered 1..8 as the data sets are documented.
float field(const DataRecord& record, int k) {
    return record.fields[static_cast<std::size_t>(k - 1)];
}
float& field(DataRecord& record, int k) {
    return record.fields[static_cast<std::size_t>(k - 1)];
}

// The place of set s among the sets sent; a set that is not sent does not compile.
consteval std::size_t slot_of(int s) {
    for (std::size_t i = 0; i < standin_sent_sets.size(); ++i) {
        if (standin_sent_sets[i] == s) {
            return i;
        }
    }
    throw "not a set that the stand-in sends";
}

double knots(double metres_per_second) {
    return metres_per_second / metres_per_second_per_knot;
}
double radians(double degrees) {
    return degrees / degrees_per_radian;
}

// Air density at an altitude above sea level, linear over the few thousand metres flown here.
double air_density(double altitude) {
    return std::max(0.3, 1.225 * (1.0 - 9.6e-5 * altitude));
}

// Arc sine of a small value (a flight path's sine), by its series.
double asin_small(double s) {
    s = std::clamp(s, -1.0, 1.0);
    const double s2 = s * s;
    return s * (1.0 + s2 * (1.0 / 6.0 + s2 * (3.0 / 40.0 + s2 * (5.0 / 112.0))));
}

bool wants(float value) {
    return value != unchanged && std::isfinite(value);
}

} // namespace

double sin_degrees(double degrees) noexcept {
    double d = std::fmod(degrees, 360.0); // exact in every C library
    if (d > 180.0) {
        d -= 360.0;
    } else if (d < -180.0) {
        d += 360.0;
    }
    if (d > 90.0) {
        d = 180.0 - d;
    } else if (d < -90.0) {
        d = -180.0 - d;
    }
    const double x = d * (pi / 180.0);
    const double x2 = x * x;
    // Taylor series to x^15: below 1e-11 off on [-pi/2, pi/2].
    double term = x;
    double sum = x;
    for (int n = 1; n <= 7; ++n) {
        term = -term * x2 / static_cast<double>((2 * n) * (2 * n + 1));
        sum += term;
    }
    return sum;
}

double cos_degrees(double degrees) noexcept {
    return sin_degrees(degrees + 90.0);
}

FlightModel::FlightModel(double step) : step_(step) {
    place_at_runway_start();
}

void FlightModel::place_at_runway_start() {
    flight_time_ = 0.0;
    along_ = 0.0;
    height_ = 0.0;
    u_ = 0.0;
    w_ = 0.0;
    theta_ = 0.0;
    airborne_ = false;
    damage_ = 0.0f;
    throttle_.fill(0.0f);
    flap_handle_ = 0.0f;
    flaps_ = 0.0;
    gear_handle_down_ = true;
    gear_ = 1.0;
    brake_ = true;
    pitch_command_ = 0.0f;
    lateral_mode_ = LateralMode::off;
    vertical_mode_ = VerticalMode::off;
    servos_ = false;
    nav_armed_ = false;
    altitude_armed_ = false;
    held_pitch_ = 0.0;
    held_altitude_ = 0.0;
    autothrottle_mode_ = 0.0f;
    selected_speed_ = 0.0f;
    selected_altitude_ = 0.0f;
    // The radio's frequency, the heading bug and the course stay as they were set.
}

// --- Inputs ----------------------------------------------------------------------------------

bool FlightModel::press_key(char key) {
    const double altitude = runway_elevation + height_;
    switch (key) {
    case 'i': { // NAV1 fine tuning: the last two digits step by 5 (50 kHz), wrapping at 100
        const int khz = nav1_ % 100 + 5;
        nav1_ = nav1_ / 100 * 100 + khz % 100;
        return true;
    }
    case 'u': { // NAV1 coarse tuning: the megahertz step by 1, from 117 back to 108
        int mhz = nav1_ / 100 + 1;
        if (mhz > 117) {
            mhz = 108;
        }
        nav1_ = mhz * 100 + nav1_ % 100;
        return true;
    }
    case 'e':
        brake_ = !brake_;
        return true;
    case 't':
        servos_ = !servos_;
        return true;
    case 'y':
        lateral_mode_ = LateralMode::heading;
        nav_armed_ = false;
        return true;
    case '%':
        if (lateral_mode_ != LateralMode::nav1 && !nav_armed_) {
            const NavReading nav = nav1_reading();
            if (nav.received && nav.deviation_dots < 1.0) {
                lateral_mode_ = LateralMode::nav1;
            } else {
                nav_armed_ = true;
            }
        }
        return true;
    case 'o':
        if (vertical_mode_ != VerticalMode::altitude_hold && !altitude_armed_) {
            if (selected_altitude_ > 0.0f &&
                std::abs(altitude - selected_altitude_) >= altitude_capture) {
                altitude_armed_ = true;
            } else {
                vertical_mode_ = VerticalMode::altitude_hold;
                held_altitude_ = selected_altitude_ > 0.0f ? selected_altitude_ : altitude;
            }
        }
        return true;
    case 'q':
        vertical_mode_ = VerticalMode::climb;
        return true;
    case 'p':
        vertical_mode_ = VerticalMode::pitch_hold;
        held_pitch_ = theta_;
        return true;
    case 'r':
        lateral_mode_ = LateralMode::off;
        vertical_mode_ = VerticalMode::off;
        nav_armed_ = false;
        altitude_armed_ = false;
        return true;
    default:
        return false;
    }
}

bool FlightModel::write_data_set(const DataRecord& record) {
    // The value of field k, when the write sets it.
    auto given = [&](int k) -> std::optional<float> {
        const float value = field(record, k);
        return wants(value) ? std::optional<float>(value) : std::nullopt;
    };
    switch (record.set) {
    case 7:
        if (const auto v = given(3)) {
            pitch_command_ = std::clamp(*v, -1.0f, 1.0f);
        }
        return true;
    case 11:
        if (const auto v = given(5)) {
            flap_handle_ = std::clamp(*v, 0.0f, 1.0f);
        }
        return true;
    case 12:
        if (const auto v = given(1)) {
            gear_handle_down_ = *v > 0.5f;
        }
        if (const auto v = given(2)) {
            brake_ = *v > 0.5f;
        }
        return true;
    case 23: // lever k in field k
        for (int k = 1; k <= static_cast<int>(throttle_.size()); ++k) {
            if (const auto v = given(k)) {
                throttle_[static_cast<std::size_t>(k - 1)] = std::clamp(*v, 0.0f, 1.0f);
            }
        }
        return true;
    case 59:
        if (const auto v = given(1)) {
            heading_bug_ = *v;
        }
        if (const auto v = given(2)) {
            course_ = *v;
        }
        return true;
    case 103:
        if (const auto v = given(4)) {
            autothrottle_mode_ = *v;
        }
        return true;
    case 112:
        if (const auto v = given(3)) {
            selected_speed_ = *v;
        }
        if (const auto v = given(4)) {
            selected_altitude_ = *v;
        }
        return true;
    default:
        return false;
    }
}

bool FlightModel::place_at_airport(const AirportPlacement& placement) {
    if (std::string_view(placement.code.data(), placement.code.size()) != "KJYO") {
        return false;
    }
    place_at_runway_start();
    return true;
}

// --- Time ------------------------------------------------------------------------------------

void FlightModel::advance() {
    // Sub-steps of at most 0.05 s keep the integration steady whatever the datagram's step.
    const int pieces = std::max(1, static_cast<int>(std::ceil(step_ / 0.05 - 1e-9)));
    const double h = step_ / pieces;
    for (int i = 0; i < pieces; ++i) {
        integrate(h);
    }
    flight_time_ += step_;
}

double FlightModel::indicated_airspeed() const noexcept {
    const double v = std::sqrt(u_ * u_ + w_ * w_);
    return v * std::sqrt(air_density(runway_elevation + height_) / 1.225);
}

double FlightModel::thrust() const {
    const double v = std::sqrt(u_ * u_ + w_ * w_);
    return throttle_[0] * static_thrust * std::max(0.0, 1.0 - v / thrust_fade_speed);
}

// The angle of attack that holds level flight at the present speed.
static double level_angle_of_attack(double density, double speed, double flaps) {
    const double q = 0.5 * density * speed * speed;
    const double needed = mass * gravity / (q * wing_area);
    return (needed - lift_at_zero - lift_of_flaps * flaps) / lift_slope;
}

double FlightModel::flight_director_pitch() const {
    const double altitude = runway_elevation + height_;
    const double v = std::max(5.0, std::sqrt(u_ * u_ + w_ * w_));
    const double rho = air_density(altitude);
    double path = 0.0; // wanted flight-path angle, rad
    switch (vertical_mode_) {
    case VerticalMode::pitch_hold:
        return held_pitch_;
    case VerticalMode::climb: {
        // Climb with the thrust to spare, steeper when faster than the climb speed.
        const double q = 0.5 * rho * v * v;
        const double cl = lift_at_zero + lift_slope * level_angle_of_attack(rho, v, flaps_) +
                          lift_of_flaps * flaps_;
        const double drag =
            q * wing_area *
            (drag_at_zero + induced_drag * cl * cl + flap_drag * flaps_ + gear_drag * gear_);
        path = (thrust() - drag) / (mass * gravity) + (v - climb_speed) / (8.0 * gravity);
        path = std::clamp(path, -0.05, 0.25);
        break;
    }
    case VerticalMode::altitude_hold: {
        const double climb = std::clamp(altitude_gain * (held_altitude_ - altitude),
                                        -max_hold_climb, max_hold_climb);
        path = climb / v;
        break;
    }
    case VerticalMode::off:
        return radians(take_off_pitch);
    }
    const double pitch = level_angle_of_attack(rho, v, flaps_) + path;
    return std::clamp(pitch, radians(-10.0), radians(20.0));
}

double FlightModel::pitch_target() const {
    if (servos_ && vertical_mode_ != VerticalMode::off) {
        return flight_director_pitch();
    }
    return std::clamp(static_cast<double>(pitch_command_) * radians(30.0), radians(-15.0),
                      radians(25.0));
}

void FlightModel::update_autopilot_captures() {
    if (nav_armed_) {
        const NavReading nav = nav1_reading();
        if (nav.received && nav.deviation_dots < 1.0) {
            lateral_mode_ = LateralMode::nav1;
            nav_armed_ = false;
        }
    }
    if (altitude_armed_ && selected_altitude_ > 0.0f &&
        std::abs(runway_elevation + height_ - selected_altitude_) < altitude_capture) {
        vertical_mode_ = VerticalMode::altitude_hold;
        held_altitude_ = selected_altitude_;
        altitude_armed_ = false;
    }
}

void FlightModel::update_autothrottle(double h) {
    if (std::abs(autothrottle_mode_ - autothrottle_speed_mode) >= 0.5f || selected_speed_ <= 0.0f) {
        return;
    }
    const double error = selected_speed_ - knots(indicated_airspeed());
    const float lever = static_cast<float>(std::clamp(throttle_[0] + h * 0.04 * error, 0.0, 1.0));
    throttle_.fill(lever);
}

void FlightModel::integrate(double h) {
    if (crashed()) {
        return; // the wreck stays where it came to rest
    }
    update_autopilot_captures();
    update_autothrottle(h);

    flaps_ += std::clamp(flap_handle_ - flaps_, -flap_rate * h, flap_rate * h);
    gear_ += std::clamp((gear_handle_down_ ? 1.0 : 0.0) - gear_, -gear_rate * h, gear_rate * h);

    // Pitch attitude follows its target; on the ground the wheels bound it.
    double target = pitch_target();
    if (!airborne_) {
        target = knots(indicated_airspeed()) < rotation_speed
                     ? 0.0
                     : std::clamp(target, 0.0, radians(max_ground_pitch));
    }
    theta_ += std::clamp((target - theta_) / pitch_lag, -max_pitch_rate, max_pitch_rate) * h;

    const double altitude = runway_elevation + height_;
    const double rho = air_density(altitude);
    const double v = std::sqrt(u_ * u_ + w_ * w_);
    const double sin_path = v > 0.1 ? w_ / v : 0.0;
    const double cos_path = v > 0.1 ? u_ / v : 1.0;
    const double alpha = theta_ - asin_small(sin_path);

    const double cl_max = max_lift + flap_max_lift * flaps_;
    const double stall_alpha = (cl_max - lift_at_zero - lift_of_flaps * flaps_) / lift_slope;
    const double cl = alpha <= stall_alpha
                          ? lift_at_zero + lift_slope * alpha + lift_of_flaps * flaps_
                          : cl_max - 3.0 * (alpha - stall_alpha);
    const double cd =
        drag_at_zero + induced_drag * cl * cl + flap_drag * flaps_ + gear_drag * gear_;
    const double q = 0.5 * rho * v * v;
    const double lift = q * wing_area * cl;
    const double drag = q * wing_area * cd;
    const double t = thrust();
    const double sin_pitch = sin_degrees(theta_ * degrees_per_radian);
    const double cos_pitch = cos_degrees(theta_ * degrees_per_radian);

    if (!airborne_) {
        if (gear_ < 0.99) {
            damage_ = crash_damage; // the gear folded under the aircraft on the runway
            u_ = 0.0;
            return;
        }
        const double normal = mass * gravity - lift - t * sin_pitch;
        if (normal < 0.0) {
            airborne_ = true;
        } else {
            const double friction = (brake_ ? brake_friction : rolling_friction) * normal;
            const double push = t * cos_pitch - drag;
            if (u_ <= 0.0 && push <= friction) {
                u_ = 0.0;
            } else {
                u_ = std::max(0.0, u_ + (push - friction) / mass * h);
            }
            w_ = 0.0;
            along_ += u_ * h;
        }
    }
    if (airborne_) {
        const double ax = (t * cos_pitch - drag * cos_path - lift * sin_path) / mass;
        const double az = (t * sin_pitch - drag * sin_path + lift * cos_path) / mass - gravity;
        u_ += ax * h;
        w_ += az * h;
        along_ += u_ * h;
        height_ += w_ * h;
        if (height_ <= 0.0) {
            height_ = 0.0;
            if (w_ < hard_touchdown || gear_ < 0.99) {
                damage_ = crash_damage;
                u_ = 0.0;
                w_ = 0.0;
                return;
            }
            w_ = 0.0;
            airborne_ = false;
        }
    }
    if (knots(indicated_airspeed()) > never_exceed_speed) {
        damage_ = std::max(damage_, overspeed_damage);
    }
}

FlightModel::NavReading FlightModel::nav1_reading() const {
    NavReading reading;
    for (const Station& station : stations) {
        if (station.frequency != nav1_) {
            continue;
        }
        const double da = station.along - along_;
        const double dr = station.right;
        const double ground = std::sqrt(da * da + dr * dr);
        if (ground > nav_range || ground < 1.0) {
            return reading;
        }
        // The course relative to the runway heading, as a unit vector (along, right).
        const double relative = static_cast<double>(course_) - runway_heading;
        const double ca = cos_degrees(relative);
        const double cr = sin_degrees(relative);
        const double cross = (ca * dr - cr * da) / ground; // sine of the angle off the course
        const double dot = (ca * da + cr * dr) / ground;
        reading.received = true;
        reading.distance_nm =
            std::sqrt(ground * ground + height_ * height_) / metres_per_nautical_mile;
        reading.deviation_dots =
            std::min(full_deflection_dots, std::abs(cross) * degrees_per_radian / degrees_per_dot);
        reading.to = dot > 0.0;
        return reading;
    }
    return reading;
}

std::array<DataRecord, standin_sent_sets.size()> FlightModel::records() const {
    std::array<DataRecord, standin_sent_sets.size()> out{};
    for (std::size_t i = 0; i < out.size(); ++i) {
        out[i].set = standin_sent_sets[i];
    }
    // Field k (1..8) of set s, found where the sets are sent.
    auto set_field = [&](std::size_t slot, int k) -> float& { return field(out[slot], k); };
    auto f = [](double x) { return static_cast<float>(x); };

    const double v = std::sqrt(u_ * u_ + w_ * w_);
    const double altitude = runway_elevation + height_;
    const double east = sin_degrees(runway_heading);
    const double north = cos_degrees(runway_heading);
    const NavReading nav = nav1_reading();

    set_field(slot_of(1), 1) = f(flight_time_);
    set_field(slot_of(2), 1) = f(knots(v));
    set_field(slot_of(2), 2) = f(knots(indicated_airspeed()));
    set_field(slot_of(2), 3) = f(knots(u_));
    set_field(slot_of(7), 3) = pitch_command_;
    set_field(slot_of(11), 5) = flap_handle_;
    set_field(slot_of(11), 6) = f(flaps_);
    set_field(slot_of(12), 1) = gear_handle_down_ ? 1.0f : 0.0f;
    set_field(slot_of(12), 2) = brake_ ? 1.0f : 0.0f;
    set_field(slot_of(12), 3) = f(gear_);
    set_field(slot_of(18), 1) = f(theta_ * degrees_per_radian);
    set_field(slot_of(18), 3) = f(altitude);
    set_field(slot_of(18), 4) = f(height_);
    set_field(slot_of(18), 5) = f(w_);
    // Set 19: x east, y up, z south, from the runway's start.
    set_field(slot_of(19), 1) = f(along_ * east);
    set_field(slot_of(19), 2) = f(height_);
    set_field(slot_of(19), 3) = f(-along_ * north);
    set_field(slot_of(19), 4) = f(u_ * east);
    set_field(slot_of(19), 5) = f(w_);
    set_field(slot_of(19), 6) = f(-u_ * north);
    for (int k = 1; k <= static_cast<int>(throttle_.size()); ++k) {
        set_field(slot_of(23), k) = throttle_[static_cast<std::size_t>(k - 1)];
    }
    set_field(slot_of(94), 1) = static_cast<float>(nav1_);
    set_field(slot_of(99), 1) = f(nav.received ? nav.distance_nm : 0.0);
    set_field(slot_of(99), 3) = f(nav.deviation_dots);
    set_field(slot_of(103), 4) = autothrottle_mode_;
    set_field(slot_of(104), 2) = nav.received ? (nav.to ? 1.0f : 2.0f) : 0.0f;
    set_field(slot_of(104), 4) = f(flight_director_pitch() * degrees_per_radian);
    set_field(slot_of(110), 7) = damage_;
    set_field(slot_of(111), 2) = mode_value(lateral_mode_);
    set_field(slot_of(111), 3) = mode_value(vertical_mode_);
    set_field(slot_of(111), 5) = servos_ ? 1.0f : 0.0f;
    set_field(slot_of(111), 6) = nav_armed_ ? 1.0f : 0.0f;
    set_field(slot_of(111), 7) = altitude_armed_ ? 1.0f : 0.0f;
    set_field(slot_of(112), 3) = selected_speed_;
    set_field(slot_of(112), 4) = selected_altitude_;
    return out;
}

} // namespace velmora
