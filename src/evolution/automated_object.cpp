/*
 * Scores a controller by letting it steer a computer until that computer reports a time-out.
 * Evaluation drives the rest: both parts are reset, control steps carry inputs one way and actions
 * the other, and the fitness is read from the computer at the end. Genetic operations renew only
 * the controller and hand the computer on, so related individuals run on one shared object and
 * must be evaluated one after another.
 */
#include "evolution/automated_object.hpp"

#include <utility>

namespace velmora {

AutomatedObject::AutomatedObject(std::shared_ptr<Auto> controller,
                                 std::shared_ptr<ControlObject> computer)
    : controller_(std::move(controller)), computer_(std::move(computer)) {}

void AutomatedObject::reset() {
    controller_->reset();
    computer_->reset();
}

void AutomatedObject::control_step() {
    // Taken before the controller moves, so its decision rests on the state that the previous step
    // left. The actions are applied before simulate_step so that this step already runs under
    // them.
    const BitVector input = computer_->input_vector();
    controller_->step(input);
    computer_->apply_actions(*controller_->actions());
    computer_->simulate_step();
}

GeneticAutomatedObject::GeneticAutomatedObject(std::shared_ptr<GeneticAuto> controller,
                                               std::shared_ptr<GeneticControlObject> computer)
    : AutomatedObject(std::move(controller), std::move(computer)) {
    reset_fitness();
}

GeneticAutomatedObject::GeneticAutomatedObject(std::shared_ptr<GeneticAuto> controller,
                                               std::shared_ptr<GeneticControlObject> computer,
                                               float fitness)
    : AutomatedObject(std::move(controller), std::move(computer)) {
    set_fitness(fitness);
}

std::shared_ptr<GeneticAuto> GeneticAutomatedObject::controller() const {
    // The cast is unchecked and relies on the constructors accepting only genetic types. It yields
    // another owner of the same automaton, not a copy.
    return std::static_pointer_cast<GeneticAuto>(controller_);
}

std::shared_ptr<GeneticControlObject> GeneticAutomatedObject::computer() const {
    return std::static_pointer_cast<GeneticControlObject>(computer_);
}

void GeneticAutomatedObject::randomize() {
    genetic_controller().randomize();
}

std::shared_ptr<Individual> GeneticAutomatedObject::mutate() const {
    return std::make_shared<GeneticAutomatedObject>(genetic_controller().mutate(), computer());
}

Array<std::shared_ptr<Individual>>
GeneticAutomatedObject::crossover(const Individual& other) const {
    // Throws std::bad_cast when other is of another class, before any child is made.
    const auto& second = dynamic_cast<const GeneticAutomatedObject&>(other);
    Array<std::shared_ptr<GeneticAuto>> kids =
        genetic_controller().crossover(second.genetic_controller());
    Array<std::shared_ptr<Individual>> result(1, 2);
    for (int k = 1; k <= 2; ++k) {
        result[k] = std::make_shared<GeneticAutomatedObject>(std::move(kids[k]), computer());
    }
    return result;
}

std::shared_ptr<Individual> GeneticAutomatedObject::copy_individual() const {
    return std::make_shared<GeneticAutomatedObject>(
        std::make_shared<GeneticAuto>(genetic_controller()), computer());
}

void GeneticAutomatedObject::prepare_evaluation() {
    genetic_computer().make();
}

void GeneticAutomatedObject::evaluate() {
    // The shared computer still holds the timed-out end of the previous evaluation; without the
    // reset that state would stop the loop before its first step.
    reset();
    GeneticControlObject& target = genetic_computer();
    while (!target.is_timed_out()) {
        control_step();
    }
    set_fitness(target.fitness());
}

} // namespace velmora
