/*
 * Implements a test individual that writes a line to the lab's journal for each operation. Copies,
 * mutants and children are built with the same lab pointer, so one journal and one id counter
 * serve the whole family, and a test can read the exact order of calls from it.
 */
#include "testkit/recording_individual.hpp"

#include "evolution/my_random.hpp"

#include <utility>

namespace velmora {

// The id is read through lab_, since the parameter has been moved from by then; this relies on
// lab_ being declared before id_.
RecordingIndividual::RecordingIndividual(std::shared_ptr<RecordingLab> lab, float trait,
                                         std::string origin)
    : lab_(std::move(lab)), id_(lab_->next_id++), trait_(trait), origin_(std::move(origin)) {}

void RecordingIndividual::randomize() {
    MyRandom& random = state_random();
    random.forth();
    trait_ = random.real_item();
    note("randomize " + std::to_string(id_));
}

std::unique_ptr<Individual> RecordingIndividual::mutate() const {
    auto mutant =
        std::make_unique<RecordingIndividual>(lab_, trait_, "mutant of " + std::to_string(id_));
    note("mutate " + std::to_string(id_) + " -> " + std::to_string(mutant->id()));
    return mutant;
}

Children<Individual> RecordingIndividual::crossover(const Individual& other) const {
    const auto& second = dynamic_cast<const RecordingIndividual&>(other);
    // Only the cursor is read here, so recording it doesn't disturb the selection draws.
    lab_->selection_index_at_crossover.push_back(selection_random().index());
    MyRandom& random = state_random();
    random.forth();
    (void)random.real_item();
    const std::string parents = std::to_string(id_) + " x " + std::to_string(second.id());
    // The children are made in separate statements to fix their ids: with next_id at 6, the first
    // gets 6 and the second 7.
    auto first_kid = std::make_unique<RecordingIndividual>(lab_, trait_, "child 1 of " + parents);
    auto second_kid =
        std::make_unique<RecordingIndividual>(lab_, second.trait_, "child 2 of " + parents);
    note("crossover " + parents + " -> " + std::to_string(first_kid->id()) + ", " +
         std::to_string(second_kid->id()));
    return {std::move(first_kid), std::move(second_kid)};
}

void RecordingIndividual::prepare_evaluation() {
    note("prepare " + std::to_string(id_));
}

std::unique_ptr<Individual> RecordingIndividual::copy_individual() const {
    // The copy takes the trait but not the evaluation count, which starts again at 0.
    auto copy =
        std::make_unique<RecordingIndividual>(lab_, trait_, "copy of " + std::to_string(id_));
    note("copy " + std::to_string(id_) + " -> " + std::to_string(copy->id()));
    return copy;
}

void RecordingIndividual::evaluate() {
    ++evaluations_;
    set_fitness(trait_);
    note("evaluate " + std::to_string(id_));
}

const RecordingIndividual& recorded(const std::shared_ptr<Individual>& individual) {
    return dynamic_cast<const RecordingIndividual&>(*individual);
}

} // namespace velmora
