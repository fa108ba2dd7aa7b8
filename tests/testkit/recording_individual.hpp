#pragma once

#include "evolution/individual.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace velmora {

// What happened to a family of recording individuals (a prototype and everything copied, mutated
// or bred from it), in the order it happened.
struct RecordingLab {
    int next_id = 1;
    // "copy 1 -> 2", "randomize 2", "prepare 2", "evaluate 2", "mutate 2 -> 5",
    // "crossover 2 x 3 -> 6, 7".
    std::vector<std::string> journal;
    // selection_random's cursor at each crossover: tells how many selection draws preceded it.
    std::vector<std::int32_t> selection_index_at_crossover;
};

// A test double of an individual whose genetic content is one real, its trait, and whose
// evaluation gives the trait as fitness. Each object has an id of its own, in making order.
// randomize sets the trait from one draw of state_random (forth, real_item); crossover takes one
// draw of state_random too. Mutants keep their parent's trait; child 1 of a crossover takes the
// first parent's trait and child 2 the second's. New objects have fitness -1.0.
class RecordingIndividual : public Individual {
public:
    explicit RecordingIndividual(std::shared_ptr<RecordingLab> lab, float trait = 0.0f,
                                 std::string origin = "made");

    int id() const noexcept { return id_; }
    float trait() const noexcept { return trait_; }
    void set_trait(float trait) noexcept { trait_ = trait; }
    // How the object came to be: "made", "copy of 1", "mutant of 3", "child 2 of 3 x 4".
    const std::string& origin() const noexcept { return origin_; }
    int evaluations() const noexcept { return evaluations_; }
    const std::shared_ptr<RecordingLab>& lab() const noexcept { return lab_; }

    using Individual::set_fitness;

    void randomize() override;
    std::unique_ptr<Individual> mutate() const override;
    Children<Individual> crossover(const Individual& other) const override;
    void prepare_evaluation() override;
    std::unique_ptr<Individual> copy_individual() const override;
    void evaluate() override;

private:
    void note(const std::string& line) const { lab_->journal.push_back(line); }

    std::shared_ptr<RecordingLab> lab_;
    int id_;
    float trait_;
    std::string origin_;
    int evaluations_ = 0;
};

// The recording individual behind a population slot or another individual reference.
const RecordingIndividual& recorded(const std::shared_ptr<Individual>& individual);

} // namespace velmora
