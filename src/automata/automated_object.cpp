/*
 * Closes the loop between an automaton and the object it controls, and lets the genetic algorithm
 * treat the pair as an individual. Evaluation resets both, repeats control steps until the
 * computer times out, then stores its fitness. Offspring get their own controller but share the
 * computer, so evaluations of related individuals must run one after another.
 */
#include "automata/automated_object.hpp"

#include <utility>

namespace velmora {

template <class Controller, class Computer>
void BasicAutomatedObject<Controller, Computer>::reset() {
    controller_->reset();
    computer_->reset();
}

template <class Controller, class Computer>
void BasicAutomatedObject<Controller, Computer>::control_step() {
    const BitVector input = computer_->input_vector();
    controller_->step(input);
    // Dereferencing the optional is valid here because the step just taken has filled it, even on
    // the first pass.
    computer_->apply_actions(*controller_->actions());
    computer_->simulate_step();
}

template class BasicAutomatedObject<Auto, ControlObject>;
template class BasicAutomatedObject<GeneticAuto, GeneticControlObject>;

GeneticAutomatedObject::GeneticAutomatedObject(std::unique_ptr<GeneticAuto> controller,
                                               std::shared_ptr<GeneticControlObject> computer)
    : BasicAutomatedObject(std::move(controller), std::move(computer)) {
    reset_fitness();
}

GeneticAutomatedObject::GeneticAutomatedObject(std::unique_ptr<GeneticAuto> controller,
                                               std::shared_ptr<GeneticControlObject> computer,
                                               float fitness)
    : BasicAutomatedObject(std::move(controller), std::move(computer)) {
    set_fitness(fitness);
}

void GeneticAutomatedObject::randomize() {
    controller_->randomize();
}

std::unique_ptr<Individual> GeneticAutomatedObject::mutate() const {
    return std::make_unique<GeneticAutomatedObject>(controller_->mutate(), computer_);
}

Children<Individual> GeneticAutomatedObject::crossover(const Individual& other) const {
    // The reference form of the cast throws std::bad_cast for another kind of individual, before
    // any child is made.
    const auto& second = dynamic_cast<const GeneticAutomatedObject&>(other);
    Children<GeneticAuto> kids = controller_->crossover(*second.controller_);
    return {std::make_unique<GeneticAutomatedObject>(std::move(kids.first), computer_),
            std::make_unique<GeneticAutomatedObject>(std::move(kids.second), computer_)};
}

std::unique_ptr<Individual> GeneticAutomatedObject::copy_individual() const {
    return std::make_unique<GeneticAutomatedObject>(std::make_unique<GeneticAuto>(*controller_),
                                                    computer_);
}

void GeneticAutomatedObject::prepare_evaluation() {
    computer_->make();
}

void GeneticAutomatedObject::evaluate() {
    reset();
    GeneticControlObject& target = *computer_;
    // If the computer is already timed out after the reset, no step runs and the fitness is that
    // of the starting situation.
    while (!target.is_timed_out()) {
        control_step();
    }
    // Stored at once, as the next reset of the shared computer starts a new measurement.
    set_fitness(target.fitness());
}

} // namespace velmora
