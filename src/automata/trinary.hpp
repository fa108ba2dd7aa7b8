#pragma once

#include <cstdint>
#include <string>

namespace velmora {

// A three-valued value: false (0), true (1) or don't care (2, NEVERMIND). Every fresh value,
// including each element of a newly made array, is NEVERMIND. Used as row patterns that fix some
// predicates and leave the others open.
class Trinary {
public:
    static constexpr std::int32_t false_item = 0;
    static constexpr std::int32_t true_item = 1;
    static constexpr std::int32_t nevermind_item = 2;

    Trinary() = default;

    // The default initialisation: NEVERMIND.
    void make_default() noexcept { item_ = nevermind_item; }

    std::int32_t item() const noexcept { return item_; }
    void set_boolean(bool b) noexcept { item_ = b ? true_item : false_item; }
    bool is_true() const noexcept { return item_ == true_item; }
    void set_item(std::int32_t v) noexcept { item_ = v; }

    // "F", "T" or "NEVERMIND"; any other item is a failure.
    std::string out() const;

    // The shared NEVERMIND value, made at the first call.
    static const Trinary& nevermind();

    friend bool operator==(const Trinary& a, const Trinary& b) noexcept {
        return a.item_ == b.item_;
    }

private:
    std::int32_t item_ = nevermind_item;
};

} // namespace velmora
