#pragma once

#include <stdexcept>
#include <string>

namespace velmora {

// The one failure type of the program. A failure has a nature, a fixed text that says what kind
// of failure it is, and a message with the particulars. Nothing in the program handles a
// failure: it ends the run with a report that names both (see report()).
class Failure : public std::runtime_error {
public:
    Failure(std::string nature, std::string message);

    const std::string& nature() const noexcept { return nature_; }
    const std::string& message() const noexcept { return message_; }

    // "<nature> <message>", the text of the report that ends the run.
    std::string report() const;

private:
    std::string nature_;
    std::string message_;
};

// Natures used across the program.
inline constexpr const char* operating_system_error = "Operating system error.";
inline constexpr const char* runtime_io_error = "Runtime I/O error.";
// A number outside the table it selects from (predicates, check predicates, actions) or an
// index outside the bounds of an array.
inline constexpr const char* out_of_bounds_error = "Index out of bounds.";

[[noreturn]] void fail_out_of_bounds(const char* what, int index, int lower, int upper);

} // namespace velmora
