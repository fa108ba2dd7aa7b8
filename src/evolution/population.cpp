/*
 * Implements selection and breeding on slots that share their individuals. Everything selective
 * rests on tournament, which children reaches through choose_parent, once for each parent. Slots
 * start null and are dereferenced without a test, so a population must be completely filled before
 * it is evaluated or searched for its best.
 */
#include "evolution/population.hpp"

#include "evolution/my_random.hpp"

#include <utility>

namespace velmora {

std::shared_ptr<Individual> Population::best() const {
    std::shared_ptr<Individual> result = item(lower());
    for (int i = lower() + 1; i <= upper(); ++i) {
        if (item(i)->fitness() > result->fitness()) {
            result = item(i);
        }
    }
    return result;
}

void Population::populate(const Individual& prototype) {
    for (int i = lower(); i <= upper(); ++i) {
        std::unique_ptr<Individual> individual = prototype.copy_individual();
        // The copy starts with the prototype's own genes; without this call the slots would all
        // hold equal individuals.
        individual->randomize();
        put(std::shared_ptr<Individual>(std::move(individual)), i);
    }
}

void Population::evaluate_all() {
    item(lower())->prepare_evaluation();
    for (int i = lower(); i <= upper(); ++i) {
        item(i)->evaluate();
    }
}

Population Population::tournament(int n, int c) const {
    Population result(1, n);
    // One arena serves all n rounds: each round overwrites all c slots before best reads them, so
    // c must be at least 1.
    Population arena(1, c);
    MyRandom& random = selection_random();
    for (int i = 1; i <= n; ++i) {
        for (int j = 1; j <= c; ++j) {
            // Reading does not move the cursor, so without this step each draw would pick the same
            // slot.
            random.forth();
            arena.put(item(random.random_integer(lower(), upper())), j);
        }
        result.put(arena.best(), i);
    }
    return result;
}

void Population::choose_parent(int c) {
    chosen_parent_ = tournament(1, c).item(1);
}

Population Population::children(int n, int c) {
    Population result(1, n);
    for (int i = 1; i <= n; i += 2) {
        choose_parent(c);
        // Held separately because the next choose_parent overwrites chosen_parent_. Both draws may
        // pick the same individual.
        const std::shared_ptr<Individual> a = chosen_parent_;
        choose_parent(c);
        const std::shared_ptr<Individual> b = chosen_parent_;
        Children<Individual> kids = a->crossover(*b);
        result.put(std::shared_ptr<Individual>(std::move(kids.first)), i);
        if (i + 1 <= n) {
            result.put(std::shared_ptr<Individual>(std::move(kids.second)), i + 1);
        }
    }
    return result;
}

Population Population::mutate_all() const {
    Population result(lower(), upper());
    for (int i = lower(); i <= upper(); ++i) {
        result.put(std::shared_ptr<Individual>(item(i)->mutate()), i);
    }
    return result;
}

} // namespace velmora
