#pragma once

#include <memory>

namespace velmora {

// The two children of a crossover, child 1 first, each owned by the caller alone.
template <class Code>
struct Children {
    std::unique_ptr<Code> first;
    std::unique_ptr<Code> second;
};

// Something the genetic algorithm can randomise, mutate and cross over. Code is the family the
// operations work within (Individual, GeneticAuto, GeneticState): a mutant or a child is a new
// object of the same concrete class as its parent, handed out as a Code that the caller owns.
//
// mutate and crossover build their results from deep copies that share nothing with either
// parent (except what a family's own rules share, such as an individual's controlled object)
// and leave the parents unchanged; only randomize changes its object.
template <class Code>
class GeneticCode {
public:
    virtual ~GeneticCode() = default;

    // Gives this object a random genetic content, in place.
    virtual void randomize() = 0;
    // A mutated copy of this object.
    virtual std::unique_ptr<Code> mutate() const = 0;
    // The two children of this object, the first parent, and other, the second parent; other
    // is of this object's concrete class.
    virtual Children<Code> crossover(const Code& other) const = 0;

protected:
    GeneticCode() = default;
    GeneticCode(const GeneticCode&) = default;
    GeneticCode& operator=(const GeneticCode&) = default;
};

} // namespace velmora
