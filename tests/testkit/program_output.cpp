/*
 * Reads the spans out of a run's printed output and reaches the aircraft object inside a stored
 * evolution.
 */
#include "testkit/program_output.hpp"

#include "automata/automated_object.hpp"
#include "evolution/evolution.hpp"
#include "flight/xplane_co.hpp"

namespace velmora {

const std::regex generation_line(R"([-+0-9.e]+ \((\d+) s\)\n)");

std::vector<int> spans_of(const std::string& output) {
    std::vector<int> spans;
    for (auto it = std::sregex_iterator(output.begin(), output.end(), generation_line);
         it != std::sregex_iterator(); ++it) {
        // Group 1 holds the digits alone: "2.5 (12 s)" gives 12.
        spans.push_back(std::stoi((*it)[1]));
    }
    return spans;
}

// Either cast throws std::bad_cast if the object has another type.
XplaneCo& aircraft_of(const Evolution& evolution) {
    const auto& prototype = dynamic_cast<const GeneticAutomatedObject&>(*evolution.prototype());
    return dynamic_cast<XplaneCo&>(*prototype.computer());
}

} // namespace velmora
