#include "standin/reference_flight.hpp"

#include "flight/reference_files.hpp"
#include "flight/x_plane_broker.hpp"
#include "flight/xplane_co.hpp"
#include "standin/model_link.hpp"
#include "support/failure.hpp"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace velmora {

namespace {

constexpr int check_count = check_columns;

// The pilot's script. Each phase waits for its condition, performs its actions once and moves
// on to the next phase.
enum Phase : int {
    set_take_off_flaps, // 1 s after the start: flaps 0.3 (action 16)
    full_throttle,      // 2 s: throttle 1 (action 12)
    release_brake,      // 3 s: parking brake off (action 11)
    rotate,             // 55 kt: pitch command from the flight director, 8 degrees (action 23)
    gear_up,            // 30 m above the runway (action 19)
    flaps_up,           // 100 m (action 15)
    select_autopilot,   // 2 s later: 100 kt and 700 m (action 22)
    arm_altitude,       // altitude hold armed (action 7)
    climb_mode,         // climb mode (action 4)
    engage_servos,      // autopilot on (action 3)
    navigation,         // NAV1 mode (action 5)
    level_off,          // once the altitude is held: autothrottle on (action 21)
    tune_far_station,   // 270 s: NAV1 to 111.75 (action 1)
    cruise,
};

} // namespace

void ReferencePilot::act(XPlaneBroker& b, XplaneCo& aircraft, float elapsed) {
    auto next = [&](int action) {
        aircraft.perform_action(action);
        ++phase_;
        phase_start_ = elapsed;
    };
    const float speed = b.data[2][2];
    const float height = b.data[18][4];
    switch (phase_) {
    case set_take_off_flaps:
        if (elapsed >= 1.0f) {
            next(16);
        }
        break;
    case full_throttle:
        if (elapsed >= 2.0f) {
            next(12);
        }
        break;
    case release_brake:
        if (elapsed >= 3.0f) {
            next(11);
        }
        break;
    case rotate:
        if (speed >= 55.0f) {
            next(23);
        }
        break;
    case gear_up:
        if (height >= 30.0f) {
            next(19);
        }
        break;
    case flaps_up:
        if (height >= 100.0f) {
            next(15);
        }
        break;
    case select_autopilot:
        if (elapsed >= phase_start_ + 2.0f) {
            next(22);
        }
        break;
    case arm_altitude:
        next(7);
        break;
    case climb_mode:
        next(4);
        break;
    case engage_servos:
        next(3);
        break;
    case navigation:
        next(5);
        break;
    case level_off:
        if (std::abs(b.data[111][3] - mode_value(VerticalMode::altitude_hold)) < 0.5f) {
            next(21);
        }
        break;
    case tune_far_station:
        if (elapsed >= 270.0f) {
            next(1);
        }
        break;
    default:
        break;
    }
}

namespace {

// A link that must never be used: the recorder's broker only holds data.
class NoLink final : public DatagramLink {
public:
    void send(std::span<const Byte>) override { throw std::logic_error("no link"); }
    std::size_t receive(std::span<Byte, max_received_datagram_size>) override {
        throw std::logic_error("no link");
    }
};

// What the program sees in one datagram of the reference flight.
struct Sample {
    bool in_flight = false; // received after the flight reset had ended
    float time = 0.0f;
    Vector pos;
    Vector vel;
    std::array<bool, check_count> checks{};
};

// Keeps a broker of its own up to date with every datagram the model delivers, and samples it.
class Recorder {
public:
    Recorder()
        : mirror_(XPlaneBroker::shared_port, XPlaneBroker::shared_ip, std::make_unique<NoLink>()) {}

    void observe(std::span<const Byte> datagram) {
        std::array<Byte, max_received_datagram_size> buffer{};
        std::copy(datagram.begin(), datagram.end(), buffer.begin());
        for_each_received_slot(buffer, [&](int s, const auto& fields) {
            for (int k = 1; k <= fields_per_record; ++k) {
                mirror_.data[s][k] = fields[static_cast<std::size_t>(k - 1)];
            }
        });
        Sample sample;
        sample.in_flight = in_flight;
        sample.time = mirror_.data[1][1];
        sample.pos = {mirror_.pos_x(), mirror_.pos_y(), mirror_.pos_z()};
        sample.vel = {mirror_.vel_x(), mirror_.vel_y(), mirror_.vel_z()};
        for (int i = 1; i <= check_count; ++i) {
            sample.checks[static_cast<std::size_t>(i - 1)] = mirror_.check_predicate(i);
        }
        samples.push_back(sample);
    }

    bool in_flight = false;
    std::vector<Sample> samples;

private:
    XPlaneBroker mirror_;
};

// One evaluation of the reference pilot on a fresh model, laid out as the program's evaluation
// is: flight reset, start of the span from the next datagram, then until the span has run out
// (one datagram per test) the pilot's actions and one measurement step. After every timeout
// test, at_test (elapsed, broker) is called.
template <class AtTest>
void fly(double step, int span, const ReferenceRoute* route, const CheckTable* checks,
         ModelLink::Observer observer, std::function<void()> after_reset, AtTest&& at_test) {
    FlightModel model(step);
    auto link = std::make_unique<ModelLink>(model, std::move(observer));
    auto previous = exchange_shared_broker(std::make_unique<XPlaneBroker>(
        XPlaneBroker::shared_port, XPlaneBroker::shared_ip, std::move(link)));
    struct Restore {
        std::unique_ptr<XPlaneBroker> previous;
        ~Restore() { exchange_shared_broker(std::move(previous)); }
    } restore{std::move(previous)};

    XPlaneBroker& b = broker();
    b.use_reference_tables(route, checks);
    XplaneCo aircraft;
    ReferencePilot pilot;

    b.reset_flight();
    if (after_reset) {
        after_reset();
    }
    const float start = b.sim_time();
    for (;;) {
        const float elapsed = b.sim_time() - start;
        at_test(elapsed, b);
        if (elapsed > static_cast<float>(span)) {
            break;
        }
        pilot.act(b, aircraft, elapsed);
        b.update();
    }
}

// The shortest text that reads back as the same single-precision value.
void append_real(std::string& out, float x) {
    x += 0.0f; // -0 reads as 0 anyway; write it so
    char text[32];
    const auto result = std::to_chars(text, text + sizeof text, x);
    out.append(text, result.ptr);
}

int current_second(float time, float origin) {
    return static_cast<int>(std::ceil(time - origin));
}

// Reads a table from the text of its file, through the program's own reader.
template <class Read>
auto read_text(const std::string& text, const char* name, Read&& read) {
    ReferenceFile reader(text, name);
    return read(reader);
}

} // namespace

ReferenceFiles generate_reference_files(double step) {
    // First flight: the route and the check predicates, second by second.
    const ReferenceRoute no_route(1, reference_seconds);
    CheckTable no_checks(reference_seconds, check_count);
    for (int p = 1; p <= reference_seconds; ++p) {
        for (int i = 1; i <= check_count; ++i) {
            no_checks.put(-1, p, i);
        }
    }
    Recorder recorder;
    float origin = 0.0f;
    fly(
        step, reference_seconds, &no_route, &no_checks,
        [&](std::span<const Byte> d) { recorder.observe(d); }, [&] { recorder.in_flight = true; },
        [](float, XPlaneBroker&) {});
    for (const Sample& s : recorder.samples) {
        if (s.in_flight) {
            origin = s.time; // the first datagram after the reset starts the flight's seconds
            break;
        }
    }

    ReferenceFiles files;
    for (int k = 1; k <= reference_seconds; ++k) {
        // The second's datagrams: the route takes the one nearest the middle of the second;
        // a check predicate whose value changes within the second does not matter there.
        const Sample* middle = nullptr;
        float middle_distance = 0.0f;
        int count = 0;
        std::array<int, check_count> cells;
        cells.fill(-2);
        for (const Sample& s : recorder.samples) {
            if (!s.in_flight || current_second(s.time, origin) != k) {
                continue;
            }
            ++count;
            const float distance = std::abs(s.time - origin - (static_cast<float>(k) - 0.5f));
            if (middle == nullptr || distance < middle_distance) {
                middle = &s;
                middle_distance = distance;
            }
            for (std::size_t i = 0; i < cells.size(); ++i) {
                const int value = s.checks[i] ? 1 : 0;
                cells[i] = cells[i] == -2 || cells[i] == value ? value : -1;
            }
        }
        const Sample none;
        const Sample& r = middle != nullptr ? *middle : none;
        for (float x : {r.pos.x, r.pos.y, r.pos.z, r.vel.x, r.vel.y, r.vel.z}) {
            append_real(files.route, x);
            files.route += ' ';
        }
        files.route += std::to_string(count);
        files.route += '\n';
        for (std::size_t i = 0; i < cells.size(); ++i) {
            files.checks += std::to_string(cells[i] == -2 ? -1 : cells[i]);
            files.checks += i + 1 < cells.size() ? ' ' : '\n';
        }
    }

    // Second flight, measured against the first: the evaluation of span s ends at the first
    // timeout test that finds more than s seconds gone, with the integrals as they stand then.
    // The pilot decides from the flight alone, so every shorter evaluation is a prefix of this
    // one and ends where this one passes its span.
    const ReferenceRoute route = read_text(
        files.route, "route.txt", [](ReferenceFile& f) { return read_reference_route(f); });
    const CheckTable checks =
        read_text(files.checks, "chk.txt", [](ReferenceFile& f) { return read_check_table(f); });
    Array<float> best(1, reference_seconds);
    int done = 0;
    fly(step, reference_seconds, &route, &checks, {}, {}, [&](float elapsed, XPlaneBroker& b) {
        while (done < reference_seconds && elapsed > static_cast<float>(done + 1)) {
            ++done;
            best[done] = b.fitness_ratio();
        }
    });
    for (int s = 1; s <= reference_seconds; ++s) {
        append_real(files.best_fit, best[s]);
        files.best_fit += '\n';
    }
    return files;
}

float reference_fitness(const ReferenceFiles& files, int span, double step) {
    const ReferenceRoute route = read_text(
        files.route, "route.txt", [](ReferenceFile& f) { return read_reference_route(f); });
    const CheckTable checks =
        read_text(files.checks, "chk.txt", [](ReferenceFile& f) { return read_check_table(f); });
    float fitness = 0.0f;
    fly(step, span, &route, &checks, {}, {}, [&](float elapsed, XPlaneBroker& b) {
        if (elapsed > static_cast<float>(span)) {
            fitness = b.fitness_ratio();
        }
    });
    return fitness;
}

void write_reference_files(const ReferenceFiles& files, const std::string& folder) {
    auto write = [&](const std::string& name, const std::string& text) {
        const std::string path = folder + "/" + name;
        std::FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) {
            throw Failure(operating_system_error, "cannot write " + path);
        }
        const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
        if (std::fclose(file) != 0 || !written) {
            throw Failure(runtime_io_error, "cannot write " + path);
        }
    };
    write("route.txt", files.route);
    write("chk.txt", files.checks);
    write("best_fit.txt", files.best_fit);
}

} // namespace velmora
