/*
 * Gives the text form of a three-valued item and holds one shared open value.
 */
#include "automata/trinary.hpp"

#include "support/failure.hpp"

namespace velmora {

std::string Trinary::out() const {
    switch (item_) {
    case false_item:
        return "F";
    case true_item:
        return "T";
    case nevermind_item:
        return "NEVERMIND";
    default:
        // set_item takes any integer, so an item outside 0..2 can get here.
        throw Failure(out_of_bounds_error,
                      "Three-valued item " + std::to_string(item_) + " is none of 0, 1, 2.");
    }
}

const Trinary& Trinary::nevermind() {
    static const Trinary shared;
    return shared;
}

} // namespace velmora
