#pragma once

#include "automata/auto.hpp"
#include "automata/control_object.hpp"
#include "evolution/individual.hpp"

#include <memory>
#include <utility>

namespace velmora {

// An automaton, the controller, coupled with the object it controls, the computer. The
// controller belongs to this object alone; the computer is shared and never copied here.
// Controller and Computer are the classes they are seen as: Auto and ControlObject, or
// GeneticAuto and GeneticControlObject for the individuals of the genetic algorithm.
template <class Controller, class Computer>
class BasicAutomatedObject {
public:
    // make (controller, computer): keeps both.
    BasicAutomatedObject(std::unique_ptr<Controller> controller, std::shared_ptr<Computer> computer)
        : controller_(std::move(controller)), computer_(std::move(computer)) {}

    // The controller back to state 1, then the computer back to its start.
    void reset();
    // Reads the computer's inputs, steps the controller, has the computer perform the actions
    // the controller switched on, and advances the computer by one step.
    void control_step();

    const std::unique_ptr<Controller>& controller() const noexcept { return controller_; }
    const std::shared_ptr<Computer>& computer() const noexcept { return computer_; }

protected:
    std::unique_ptr<Controller> controller_;
    std::shared_ptr<Computer> computer_;
};

extern template class BasicAutomatedObject<Auto, ControlObject>;
extern template class BasicAutomatedObject<GeneticAuto, GeneticControlObject>;

using AutomatedObject = BasicAutomatedObject<Auto, ControlObject>;

// The individual of the genetic algorithm: a genetic automaton that controls a genetic control
// object. The genetic operations work on the controller only; every copy, mutant and child is a
// new individual (fitness -1.0) with a new controller and this individual's computer.
class GeneticAutomatedObject : public BasicAutomatedObject<GeneticAuto, GeneticControlObject>,
                               public Individual {
public:
    // make (controller, computer): fitness -1.0.
    GeneticAutomatedObject(std::unique_ptr<GeneticAuto> controller,
                           std::shared_ptr<GeneticControlObject> computer);
    // An individual with the given fitness (a stored individual read back).
    GeneticAutomatedObject(std::unique_ptr<GeneticAuto> controller,
                           std::shared_ptr<GeneticControlObject> computer, float fitness);

    // Randomizes the controller; the fitness stays.
    void randomize() override;
    // A new individual on the mutated copy of the controller.
    std::unique_ptr<Individual> mutate() const override;
    // Two new individuals on the children of this controller (first parent) and other's;
    // other must be a GeneticAutomatedObject. Both take this individual's computer.
    Children<Individual> crossover(const Individual& other) const override;
    // A new individual on a deep copy of the controller.
    std::unique_ptr<Individual> copy_individual() const override;
    // Re-initialises the computer (its make).
    void prepare_evaluation() override;
    // reset, then control steps while the computer is not timed out (tested before every step,
    // the first included), then fitness := the computer's fitness.
    void evaluate() override;
};

} // namespace velmora
