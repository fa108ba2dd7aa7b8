#pragma once

#include "evolution/genetic_code.hpp"

#include <memory>

namespace velmora {

// A candidate solution: a genetic code with a fitness that it measures itself. The fitness is
// -1.0 from the making of the individual (made, copied, mutated or born of a crossover) until its
// first evaluate; larger is better. Individuals are shared: one may stand in several slots of
// several populations, so populations hold them by std::shared_ptr. Each is handed out by the
// operation that makes it to one owner, which shares it from there.
class Individual : public GeneticCode<Individual> {
public:
    static constexpr float unevaluated_fitness = -1.0f;

    float fitness() const noexcept { return fitness_; }

    // Called once before a population is evaluated, on the individual of its first slot only.
    virtual void prepare_evaluation() {}
    // A new individual of this individual's class: a deep copy, sharing nothing with this one
    // except what the class's own rules share.
    virtual std::unique_ptr<Individual> copy_individual() const = 0;
    // Measures this individual and sets its fitness.
    virtual void evaluate() = 0;

    void reset_fitness() noexcept { fitness_ = unevaluated_fitness; }

protected:
    Individual() = default;
    Individual(const Individual&) = default;
    Individual& operator=(const Individual&) = default;

    void set_fitness(float value) noexcept { fitness_ = value; }

private:
    float fitness_ = unevaluated_fitness;
};

} // namespace velmora
