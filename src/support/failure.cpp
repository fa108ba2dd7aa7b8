/*
 * Composes failure texts and throws the one for a bad index.
 */
#include "support/failure.hpp"

#include <utility>

namespace velmora {

namespace {
std::string join(const std::string& nature, const std::string& message) {
    return message.empty() ? nature : nature + " " + message;
}
} // namespace

// The base is initialised first, so join reads both strings before they are moved into the
// members.
Failure::Failure(std::string nature, std::string message)
    : std::runtime_error(join(nature, message)), nature_(std::move(nature)),
      message_(std::move(message)) {}

std::string Failure::report() const {
    return join(nature_, message_);
}

// Index 24 in 1..23 reports "Index out of bounds. Index 24 is outside 1..23."
void fail_out_of_bounds(const char* what, int index, int lower, int upper) {
    throw Failure(out_of_bounds_error, std::string(what) + " " + std::to_string(index) +
                                           " is outside " + std::to_string(lower) + ".." +
                                           std::to_string(upper) + ".");
}

} // namespace velmora
