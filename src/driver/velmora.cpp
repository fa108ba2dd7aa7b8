#include "driver/velmora.hpp"

#include "automata/auto.hpp"
#include "automata/automated_object.hpp"
#include "automata/reduced_table_state.hpp"
#include "driver/aircraft_codec.hpp"
#include "driver/storage.hpp"
#include "evolution/evolution.hpp"
#include "flight/xplane_co.hpp"
#include "support/failure.hpp"

#include <cstdio>
#include <memory>
#include <string>
#include <utility>

namespace velmora {

namespace {

void print_line(const std::string& text) {
    std::fputs(text.c_str(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

// The aircraft object that the individuals of a stored evolution share.
std::shared_ptr<XplaneCo> stored_aircraft(const Evolution& evolution) {
    const auto* individual =
        dynamic_cast<const GeneticAutomatedObject*>(evolution.prototype().get());
    auto aircraft =
        individual ? std::dynamic_pointer_cast<XplaneCo>(individual->computer()) : nullptr;
    if (!aircraft) {
        throw Failure(runtime_io_error, std::string("Cannot decode the stored file \"") +
                                            Velmora::population_file +
                                            "\": its individuals do not fly the aircraft.");
    }
    return aircraft;
}

// The controller of the best individual of the latest generation. A resumed evolution that had
// already reached the final span and holds no generation computes its current one. The
// evolution's cache keeps the individual, and so the controller, alive.
const GeneticAuto& resulting_automaton(Evolution& evolution) {
    const std::shared_ptr<Individual> best =
        evolution.last_result() ? evolution.last_result()->best() : evolution.best();
    const auto* winner = dynamic_cast<const GeneticAutomatedObject*>(best.get());
    if (winner == nullptr || !winner->controller()) {
        throw Failure(runtime_io_error, "The best individual has no automaton to store.");
    }
    return *winner->controller();
}

// Steps 2.-5.: the prototype state, automaton and individual on the aircraft object, and a new
// evolution of them.
std::unique_ptr<Evolution> new_evolution(const std::shared_ptr<XplaneCo>& aircraft) {
    const GeneticReducedTableState prototype_state(aircraft->predicate_count(),
                                                   aircraft->action_count(), Velmora::state_count,
                                                   Velmora::significant_predicate_count);
    auto prototype = std::make_shared<GeneticAutomatedObject>(
        std::make_unique<GeneticAuto>(prototype_state), aircraft);
    auto evolution = std::make_unique<Evolution>(prototype);
    evolution->set_population_size(Velmora::population_size);
    evolution->set_survivers_part(Velmora::survivers_part);
    return evolution;
}

// Steps 8.-9.: a generation at a time until the span reaches its end, each printed and stored.
void run_generations(Evolution& evolution, XplaneCo& aircraft) {
    std::int32_t generation_count = 0;
    while (aircraft.timeout_sec() != Velmora::final_timeout_sec) {
        const std::shared_ptr<Individual> best = evolution.best();
        print_line(Velmora::generation_line(best->fitness(), aircraft.timeout_sec()));
        aircraft.lengthen_timeout(best->fitness());
        evolution.forth();
        ++generation_count;
        store_evolution(evolution, Velmora::generation_file(generation_count), aircraft_codec);
        store_evolution(evolution, Velmora::population_file, aircraft_codec);
    }
}

} // namespace

std::string Velmora::generation_line(float fitness, std::int32_t timeout_sec) {
    char number[64];
    std::snprintf(number, sizeof number, "%g", static_cast<double>(fitness));
    return std::string(number) + " (" + std::to_string(timeout_sec) + " s)";
}

std::string Velmora::generation_file(std::int32_t generation_count) {
    return std::string(population_file) + std::to_string(generation_count);
}

Velmora::Velmora() {
    // 1. The aircraft object; its make resets the flight in the simulator.
    auto aircraft = std::make_shared<XplaneCo>();
    aircraft->make();
    // 2.-5.
    std::unique_ptr<Evolution> evolution = new_evolution(aircraft);
    // 6.
    print_line(heading);
    // 7. Resume. A file that does not exist or holds another class gives nothing, and the new
    // evolution starts. One that exists but cannot be read or decoded is a failure: the run ends
    // before anything is flown and the file stays as it is, for the user to mend or move away.
    if (std::unique_ptr<Evolution> stored = retrieve_evolution(population_file, aircraft_codec)) {
        // The stored individuals share the aircraft object stored with them: that one, with its
        // span, is the run's from here on. The one made above served the first flight reset.
        aircraft = stored_aircraft(*stored);
        evolution = std::move(stored);
    } else {
        evolution->start();
    }
    // 8.-9.
    run_generations(*evolution, *aircraft);
    // 10. The resulting automaton.
    store_genetic_auto(resulting_automaton(*evolution), result_file);
    // 11.-12.
    print_line(finished_message);
    std::fputs(result_message, stdout);
    std::fputs(result_file, stdout);
    std::fflush(stdout);
    std::getchar();
}

} // namespace velmora
