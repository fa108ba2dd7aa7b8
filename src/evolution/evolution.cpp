/*
 * Computes generations on demand and keeps only the newest one. A request either begins with a
 * fresh random population or resumes from the cached one, then breeds forward one generation at a
 * time: survivors first, mutated children in the remaining slots, and a full evaluation last.
 * Moving the cursor computes nothing; the work happens when best or generation is called.
 */
#include "evolution/evolution.hpp"

#include "support/failure.hpp"

#include <cmath>
#include <string>
#include <utility>

namespace velmora {

Evolution::Evolution(std::shared_ptr<Individual> prototype) : prototype_(std::move(prototype)) {}

Evolution::Evolution(std::shared_ptr<Individual> prototype, std::int32_t population_size,
                     float survivers_part, std::int32_t survivers_competition,
                     std::int32_t parents_competition, std::int32_t index,
                     std::unique_ptr<Population> last_result, std::int32_t last_item)
    : prototype_(std::move(prototype)), population_size_(population_size),
      survivers_part_(survivers_part), survivers_competition_(survivers_competition),
      parents_competition_(parents_competition), index_(index),
      last_result_(std::move(last_result)), last_item_(last_item) {}

std::int32_t Evolution::survivers_count() const {
    const float x = static_cast<float>(population_size_) * survivers_part_;
    // Half away from zero, exactly: the fraction x - trunc(x) is exact, so nothing is rounded
    // on the way. Not std::round: MinGW-w64's run-time library rounds the largest float below
    // 0.5 up to 1.
    const float whole = std::trunc(x);
    // For a population of 25 and a part of 0.1f, x is 2.5 and whole is 2; the fraction 0.5 reaches
    // the limit, so the count is 3.
    return static_cast<std::int32_t>(std::fabs(x - whole) >= 0.5f ? whole + std::copysign(1.0f, x)
                                                                  : whole);
}

Population Evolution::next_generation(Population& pop) const {
    Population result(pop.lower(), pop.upper());
    const std::int32_t k = survivers_count();
    if (k > 0) {
        const Population survivors = pop.tournament(k, survivers_competition_);
        for (int j = 0; j < k; ++j) {
            result.put(survivors.item(survivors.lower() + j), result.lower() + j);
        }
    }
    if (k < result.count()) {
        // With 100 slots and k = 10, 90 children are bred and land in slots 11 to 100, after the
        // survivors.
        const Population mutants =
            pop.children(result.count() - k, parents_competition_).mutate_all();
        for (int j = 0; j < mutants.count(); ++j) {
            result.put(mutants.item(mutants.lower() + j), result.lower() + k + j);
        }
    }
    // Survivors are measured again here along with the children, since they are the same objects
    // as in pop.
    result.evaluate_all();
    return result;
}

Population& Evolution::generation(std::int32_t n) {
    if (n < 1) {
        throw Failure(out_of_bounds_error,
                      "Generation " + std::to_string(n) + " does not exist; the first is 1.");
    }
    // The generation computed last; the cache stays as it is until generation n is complete.
    std::unique_ptr<Population> p;
    std::int32_t from = 0;
    // A request for generation 1 starts afresh even when generation 1 is cached, so repeating it
    // gives a new population.
    if (n < 2 || n < last_item_ || last_item_ < 1 || !last_result_) {
        p = std::make_unique<Population>(1, population_size_);
        p->populate(*prototype_);
        p->evaluate_all();
        from = 1;
    } else {
        from = last_item_;
    }
    for (std::int32_t g = from; g < n; ++g) {
        // p is null only in the first round after a cache hit. With generation 5 cached and n = 7,
        // that round breeds 6 from the cache and the next breeds 7 from p. With n = 5 the loop
        // does not run and the cache stays.
        p = std::make_unique<Population>(next_generation(p ? *p : *last_result_));
    }
    if (p) {
        last_result_ = std::move(p);
    }
    last_item_ = n;
    return *last_result_;
}

std::shared_ptr<Individual> Evolution::best() {
    return generation(index_).best();
}

} // namespace velmora
