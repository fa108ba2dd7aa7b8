#pragma once

#include "evolution/individual.hpp"
#include "evolution/population.hpp"

#include <cstdint>
#include <memory>

namespace velmora {

// The endless sequence of generations of the genetic algorithm, read through a cursor.
// Generation 1 is a fresh population of randomised copies of the prototype; each later
// generation holds the survivors of the one before (the same objects, chosen by tournament)
// and mutated children of tournament-chosen parent pairs, every individual evaluated.
// Only the latest generation computed is kept, as a cache that the evolution owns.
class Evolution {
public:
    // Populations of 100, of which a part of 0.1 survives, tournaments of 4; cursor at 1,
    // cache empty.
    explicit Evolution(std::shared_ptr<Individual> prototype);
    // An evolution with every field given (a stored evolution read back): the parameters, the
    // cursor and the cache (null and 0 when empty).
    Evolution(std::shared_ptr<Individual> prototype, std::int32_t population_size,
              float survivers_part, std::int32_t survivers_competition,
              std::int32_t parents_competition, std::int32_t index,
              std::unique_ptr<Population> last_result, std::int32_t last_item);

    void set_population_size(std::int32_t n) noexcept { population_size_ = n; }
    void set_survivers_part(float r) noexcept { survivers_part_ = r; }

    // population_size * survivers_part in single precision, rounded half away from zero.
    std::int32_t survivers_count() const;
    // The generation that follows pop, evaluated: survivors in the first slots, then the
    // mutated children. pop's tournaments leave its chosen_parent at the second parent of the
    // last crossover. Needs survivers_count <= pop's count.
    Population next_generation(Population& pop) const;
    // Generation n (n >= 1), computed through the cache: the cached generation itself when n is
    // the cached number, the missing generations computed from the cache when n is later, and
    // everything from a fresh generation 1 when n is 1, earlier than the cached generation, or
    // the cache is still empty. The result is the cache itself, which the evolution keeps until
    // a later request computes another generation.
    Population& generation(std::int32_t n);
    // The best individual of the current generation.
    std::shared_ptr<Individual> best();

    // index := 1.
    void start() noexcept { index_ = 1; }
    // index := index + 1.
    void forth() noexcept { ++index_; }

    const std::shared_ptr<Individual>& prototype() const noexcept { return prototype_; }
    std::int32_t population_size() const noexcept { return population_size_; }
    float survivers_part() const noexcept { return survivers_part_; }
    std::int32_t survivers_competition() const noexcept { return survivers_competition_; }
    std::int32_t parents_competition() const noexcept { return parents_competition_; }
    std::int32_t index() const noexcept { return index_; }
    // The latest generation computed and its number; null and 0 while the cache is empty.
    const Population* last_result() const noexcept { return last_result_.get(); }
    std::int32_t last_item() const noexcept { return last_item_; }

private:
    std::shared_ptr<Individual> prototype_;
    std::int32_t population_size_ = 100;
    float survivers_part_ = 0.1f;
    std::int32_t survivers_competition_ = 4;
    std::int32_t parents_competition_ = 4;
    std::int32_t index_ = 1;
    std::unique_ptr<Population> last_result_;
    std::int32_t last_item_ = 0;
};

} // namespace velmora
