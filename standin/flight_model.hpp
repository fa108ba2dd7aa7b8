#pragma once

// The stand-in simulator's flight model: a light single-engine aircraft that takes off from
// runway 18 of "KJYO" and climbs out, with the few systems the program's actions and predicates
// talk about (throttle, flaps, gear, parking brake, pitch command, NAV1 radio, autopilot).
//
// The physics are a point mass in the vertical plane along the runway's heading, in SI units
// and double precision; the data sets carry the units listed in standin/README.md. Only + - * /
// and sqrt are used (polynomials stand in for the trigonometric functions), so the model gives
// the same numbers to the bit with every conforming compiler and C library: the reference
// files it produces are reproducible everywhere.

#include "simulator/datagrams.hpp"

#include <array>
#include <cstdint>

namespace velmora {

// The data sets that every datagram of the stand-in carries, in the order they are sent.
inline constexpr std::array<int, 15> standin_sent_sets{1,  2,  7,   11,  12,  18,  19, 23,
                                                       94, 99, 103, 104, 110, 111, 112};

// The autopilot's modes, by the values that set 111 carries for them (fields 2 and 3).
enum class LateralMode { off = 0, heading = 1, nav1 = 2 };
enum class VerticalMode { off = 0, pitch_hold = 4, climb = 7, altitude_hold = 9 };

// A mode as the data set carries it.
template <class Mode>
constexpr float mode_value(Mode mode) noexcept {
    return static_cast<float>(static_cast<int>(mode));
}

class FlightModel {
public:
    // Simulated seconds that one datagram advances the time by.
    static constexpr double default_step = 0.05;

    explicit FlightModel(double step = default_step);

    // --- Inputs from the program; each returns false when the input means nothing here -----

    // One key press: 'i', 'u' (NAV1 frequency), 'e' (parking brake), 't', 'y', '%', 'o', 'q',
    // 'p', 'r' (autopilot).
    bool press_key(char key);
    // One data-set write: sets 7, 11, 12, 23, 59, 103 and 112. A field of -999, or one that is
    // not a finite number, leaves its value unchanged.
    bool write_data_set(const DataRecord& record);
    // An airport placement: "KJYO" puts the aircraft at rest at the start of the runway.
    bool place_at_airport(const AirportPlacement& placement);

    // --- Time ------------------------------------------------------------------------------

    // Advances the simulated time by one step.
    void advance();
    // The records of the next datagram, one per set of standin_sent_sets, in that order.
    std::array<DataRecord, standin_sent_sets.size()> records() const;

    // --- Queries (SI units) ----------------------------------------------------------------

    double step() const noexcept { return step_; }
    // Seconds since the latest placement at the airport (or since the model was made).
    double flight_time() const noexcept { return flight_time_; }
    double along_track() const noexcept { return along_; }
    double height() const noexcept { return height_; }
    double horizontal_speed() const noexcept { return u_; }
    double vertical_speed() const noexcept { return w_; }
    double pitch() const noexcept { return theta_; }
    double indicated_airspeed() const noexcept;
    bool airborne() const noexcept { return airborne_; }
    bool crashed() const noexcept { return damage_ >= crash_damage; }
    float damage() const noexcept { return damage_; }
    int nav1_frequency() const noexcept { return nav1_; }
    bool parking_brake() const noexcept { return brake_; }
    LateralMode lateral_mode() const noexcept { return lateral_mode_; }
    VerticalMode vertical_mode() const noexcept { return vertical_mode_; }
    bool servos() const noexcept { return servos_; }

    static constexpr float crash_damage = 100.0f;
    static constexpr float overspeed_damage = 20.0f;

private:
    void place_at_runway_start();
    void integrate(double h);
    double pitch_target() const;
    double flight_director_pitch() const;
    double thrust() const;
    void update_autopilot_captures();
    void update_autothrottle(double h);
    struct NavReading {
        bool received = false;
        double distance_nm = 0.0;
        double deviation_dots = 2.5;
        bool to = false;
    };
    NavReading nav1_reading() const;

    double step_;

    // Flight state.
    double flight_time_ = 0.0;
    double along_ = 0.0;  // metres along the runway heading from the runway's start
    double height_ = 0.0; // metres above the runway
    double u_ = 0.0;      // horizontal speed, m/s
    double w_ = 0.0;      // vertical speed, m/s
    double theta_ = 0.0;  // pitch attitude, rad
    bool airborne_ = false;
    float damage_ = 0.0f;

    // Controls.
    std::array<float, 4> throttle_{};
    float flap_handle_ = 0.0f;
    double flaps_ = 0.0; // flap position, 0..1, follows the handle
    bool gear_handle_down_ = true;
    double gear_ = 1.0; // gear position, 1 down .. 0 up, follows the handle
    bool brake_ = true;
    float pitch_command_ = 0.0f; // -1 .. 1, a pitch attitude of 30 degrees per unit

    // Radio and autopilot.
    int nav1_ = 11050; // NAV1 frequency times 100 (110.50 MHz)
    float heading_bug_ = 183.0f;
    float course_ = 183.0f;
    LateralMode lateral_mode_ = LateralMode::off;
    VerticalMode vertical_mode_ = VerticalMode::off;
    bool servos_ = false;
    bool nav_armed_ = false;
    bool altitude_armed_ = false;
    double held_pitch_ = 0.0;
    double held_altitude_ = 0.0;     // metres above sea level
    float autothrottle_mode_ = 0.0f; // as written: set 103, field 4
    float selected_speed_ = 0.0f;    // knots
    float selected_altitude_ = 0.0f; // metres above sea level
};

// Sine and cosine of an angle in degrees, by polynomial (see the note at the top).
double sin_degrees(double degrees) noexcept;
double cos_degrees(double degrees) noexcept;

} // namespace velmora
