#include "evolution/my_random.hpp"

#include <chrono>
#include <cmath>
#include <optional>

namespace velmora {

namespace {

// The millisecond (0..999) of the current time of day. Time zones shift the time by whole
// minutes, so the millisecond of the local time is that of the system clock.
int clock_millisecond() {
    const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count();
    return static_cast<int>(((ms % 1000) + 1000) % 1000);
}

std::int32_t next_element(std::int32_t x) {
    const std::int64_t product =
        static_cast<std::int64_t>(MyRandom::multiplier) * x + MyRandom::increment;
    return static_cast<std::int32_t>(product % MyRandom::modulus);
}

// What moves an element 2^29 places along the generator's cycle of modulus - 1 elements, a whole
// step as near a quarter of the cycle as there is: multiplier^(2^29) mod modulus.
constexpr std::int64_t quarter_cycle_multiplier = [] {
    std::int64_t m = MyRandom::multiplier;
    for (int squaring = 0; squaring < 29; ++squaring) {
        m = m * m % MyRandom::modulus;
    }
    return m;
}();

// The shared instances, each made at its first use.
std::optional<MyRandom> shared_selection;
std::optional<MyRandom> shared_state;

MyRandom& shared_instance(std::optional<MyRandom>& own, const std::optional<MyRandom>& other) {
    if (!own) {
        own.emplace(other ? &*other : nullptr);
    }
    return *own;
}

} // namespace

MyRandom::MyRandom(const MyRandom* apart_from) {
    std::int32_t s = seed_for_millisecond(clock_millisecond());
    if (apart_from != nullptr && s == apart_from->seed()) {
        s = seed_apart_from(s);
    }
    set_seed(s);
    start();
}

std::int32_t MyRandom::seed_for_millisecond(int millisecond) {
    // floor (fraction of the second * default_seed), computed in integers so that no rounding
    // of the fraction can lose one.
    const auto s =
        static_cast<std::int32_t>(static_cast<std::int64_t>(millisecond) * default_seed / 1000);
    return s == 0 ? default_seed : s;
}

std::int32_t MyRandom::seed_apart_from(std::int32_t taken) {
    return static_cast<std::int32_t>(static_cast<std::int64_t>(taken) * quarter_cycle_multiplier %
                                     modulus);
}

void MyRandom::forth() noexcept {
    // Wraps like the 32-bit counter it is rather than overflowing.
    index_ = static_cast<std::int32_t>(static_cast<std::uint32_t>(index_) + 1U);
}

void MyRandom::set_seed(std::int32_t s) noexcept {
    seed_ = s;
    last_result_ = s;
    last_item_ = 0;
}

std::int32_t MyRandom::item() {
    const std::int32_t n = index_;
    std::int32_t k = 0;
    std::int32_t value = seed_;
    if (n >= last_item_) {
        k = last_item_;
        value = last_result_;
    }
    while (k < n) {
        value = next_element(value);
        ++k;
    }
    last_item_ = n;
    last_result_ = value;
    return value;
}

float MyRandom::real_item() {
    // Both conversions round to nearest; the quotient by a power of two is exact.
    return static_cast<float>(item()) / static_cast<float>(modulus);
}

float MyRandom::random_real(float a, float b) {
    const float r = real_item();
    return r * (b - a) + a;
}

std::int32_t MyRandom::random_integer(std::int32_t a, std::int32_t b) {
    const float r = real_item();
    if (b < a) {
        return b;
    }
    const float span = static_cast<float>(static_cast<std::int64_t>(b) - a + 1);
    const float x = span * r;
    const std::int64_t v = static_cast<std::int64_t>(a) + static_cast<std::int64_t>(std::floor(x));
    return v > b ? b : static_cast<std::int32_t>(v);
}

bool MyRandom::random_boolean(float p) {
    return real_item() < p;
}

std::int32_t MyRandom::roulette(const Array<float>& weights) {
    float x = real_item();
    std::int32_t i = weights.lower();
    // Never reads past upper: a draw left over after the last weight selects upper.
    while (x > 0.0f && i <= weights.upper()) {
        x = x - weights[i];
        ++i;
    }
    return i > weights.lower() ? i - 1 : weights.lower();
}

MyRandom& selection_random() {
    return shared_instance(shared_selection, shared_state);
}

MyRandom& state_random() {
    return shared_instance(shared_state, shared_selection);
}

} // namespace velmora
