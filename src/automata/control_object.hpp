#pragma once

#include "automata/bit_vector.hpp"

#include <cstdint>

namespace velmora {

// Something that advances step by step from a starting situation.
class Simulated {
public:
    virtual ~Simulated() = default;

    // Back to the starting situation; starts a new evaluation span and a new fitness
    // measurement.
    virtual void reset() = 0;
    // Advances the object by one step.
    virtual void simulate_step() = 0;

protected:
    Simulated() = default;
    Simulated(const Simulated&) = default;
    Simulated& operator=(const Simulated&) = default;
};

// An object that an automaton controls: it offers input predicates and performs actions.
class ControlObject : public Simulated {
public:
    // A new vector 1..predicate_count: element i is input predicate i of the current situation,
    // the predicates computed in ascending order.
    virtual BitVector input_vector() = 0;
    // Performs action i for every true element i of v, from v's lower to its upper index.
    virtual void apply_actions(const BitVector& v) = 0;
    // The length of the input vector.
    virtual std::int32_t predicate_count() const = 0;
    // The number of actions.
    virtual std::int32_t action_count() const = 0;

protected:
    ControlObject() = default;
    ControlObject(const ControlObject&) = default;
    ControlObject& operator=(const ControlObject&) = default;
};

// A controlled object that scores the individuals of the genetic algorithm: it bounds each
// evaluation by a span and measures a fitness (larger is better) since its last reset.
class GeneticControlObject : public ControlObject {
public:
    // Re-initialises the object before a population is evaluated; keeps the evaluation span.
    virtual void make() = 0;
    // True once the evaluation span since the last reset has run out.
    virtual bool is_timed_out() = 0;
    // The fitness of the behaviour since the last reset.
    virtual float fitness() const = 0;

protected:
    GeneticControlObject() = default;
    GeneticControlObject(const GeneticControlObject&) = default;
    GeneticControlObject& operator=(const GeneticControlObject&) = default;
};

} // namespace velmora
