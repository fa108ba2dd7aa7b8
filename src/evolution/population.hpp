#pragma once

#include "evolution/individual.hpp"
#include "support/array.hpp"

#include <memory>
#include <utility>

namespace velmora {

// A bounded array of individual references with the selection, crossover and mutation steps of
// the genetic algorithm. Slots hold references, not copies: one individual may stand in several
// slots and in several populations. A new population has every slot null; the operation that
// makes a population fills it before anyone else sees it.
//
// Every random choice made here is a draw (forth, then random_integer) on selection_random.
class Population : public Array<std::shared_ptr<Individual>> {
public:
    // An empty population 1..0.
    Population() = default;
    // Slots lower..upper, all null.
    Population(int lower, int upper) : Array<std::shared_ptr<Individual>>(lower, upper) {}
    // The given slots and chosen parent (a stored population read back).
    Population(Array<std::shared_ptr<Individual>> slots, std::shared_ptr<Individual> chosen_parent)
        : Array<std::shared_ptr<Individual>>(std::move(slots)),
          chosen_parent_(std::move(chosen_parent)) {}

    // The individual with the highest fitness; among equal fitnesses the lowest slot.
    // Needs a non-empty population.
    std::shared_ptr<Individual> best() const;
    // Fills every slot, lowest first, with a new randomised copy of prototype.
    void populate(const Individual& prototype);
    // prepare_evaluation on slot lower, then evaluate on every slot, lowest first; an individual
    // in several slots is evaluated once per slot. Needs a non-empty population.
    void evaluate_all();
    // n winners (population 1..n), each the best of c draws with replacement from this
    // population; the winners are this population's own objects. Makes n * c draws.
    Population tournament(int n, int c) const;
    // chosen_parent := the winner of one tournament of size c.
    void choose_parent(int c);
    // n children (population 1..n) of ceiling (n / 2) crossovers, each of two parents chosen by
    // choose_parent (c); the second child of the last crossover is dropped when n is odd.
    Population children(int n, int c);
    // A new population with these bounds holding the mutate of every slot.
    Population mutate_all() const;

    // The parent picked by the latest choose_parent; null in a new population.
    const std::shared_ptr<Individual>& chosen_parent() const noexcept { return chosen_parent_; }

private:
    std::shared_ptr<Individual> chosen_parent_;
};

} // namespace velmora
