#pragma once

#include "automata/auto.hpp"
#include "evolution/control_object.hpp"
#include "evolution/individual.hpp"
#include "support/array.hpp"

#include <memory>

namespace velmora {

// An automaton, the controller, coupled with the object it controls, the computer. The
// controller belongs to this object; the computer is shared and never copied here.
class AutomatedObject {
public:
    // make (controller, computer): keeps both.
    AutomatedObject(std::shared_ptr<Auto> controller, std::shared_ptr<ControlObject> computer);

    // A copy would share the controller; individuals are copied by their genetic operations.
    AutomatedObject(const AutomatedObject&) = delete;
    AutomatedObject& operator=(const AutomatedObject&) = delete;
    virtual ~AutomatedObject() = default;

    // The controller back to state 1, then the computer back to its start.
    void reset();
    // Reads the computer's inputs, steps the controller, has the computer perform the actions
    // the controller switched on, and advances the computer by one step.
    void control_step();

    const std::shared_ptr<Auto>& controller() const noexcept { return controller_; }
    const std::shared_ptr<ControlObject>& computer() const noexcept { return computer_; }

protected:
    std::shared_ptr<Auto> controller_;
    std::shared_ptr<ControlObject> computer_;
};

// The individual of the genetic algorithm: a genetic automaton that controls a genetic control
// object. The genetic operations work on the controller only; every copy, mutant and child is a
// new individual (fitness -1.0) with a new controller and this individual's computer.
//
// The controller is always a GeneticAuto and the computer a GeneticControlObject: the
// constructor takes only those, and nothing replaces them afterwards.
class GeneticAutomatedObject : public AutomatedObject, public Individual {
public:
    // make (controller, computer): fitness -1.0.
    GeneticAutomatedObject(std::shared_ptr<GeneticAuto> controller,
                           std::shared_ptr<GeneticControlObject> computer);
    // An individual with the given fitness (a stored individual read back).
    GeneticAutomatedObject(std::shared_ptr<GeneticAuto> controller,
                           std::shared_ptr<GeneticControlObject> computer, float fitness);

    std::shared_ptr<GeneticAuto> controller() const;
    std::shared_ptr<GeneticControlObject> computer() const;

    // Randomizes the controller; the fitness stays.
    void randomize() override;
    // A new individual on the mutated copy of the controller.
    std::shared_ptr<Individual> mutate() const override;
    // Two new individuals on the children of this controller (first parent) and other's;
    // other must be a GeneticAutomatedObject. Both take this individual's computer.
    Array<std::shared_ptr<Individual>> crossover(const Individual& other) const override;
    // A new individual on a deep copy of the controller.
    std::shared_ptr<Individual> copy_individual() const override;
    // Re-initialises the computer (its make).
    void prepare_evaluation() override;
    // reset, then control steps while the computer is not timed out (tested before every step,
    // the first included), then fitness := the computer's fitness.
    void evaluate() override;

private:
    GeneticAuto& genetic_controller() const { return static_cast<GeneticAuto&>(*controller_); }
    GeneticControlObject& genetic_computer() const {
        return static_cast<GeneticControlObject&>(*computer_);
    }
};

} // namespace velmora
