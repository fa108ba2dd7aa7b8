/*
 * Keeps a state's behaviour in one table and passes the work on to it: set_input copies the input
 * and moves input_index to the matching row, which next_state and the output calls then read. In
 * the genetic class, mutate and crossover change copies, so the parents keep their rows, while
 * randomize overwrites the state itself.
 */
#include "automata/full_table_state.hpp"

#include <typeinfo>
#include <utility>

namespace velmora {

FullTableState::FullTableState(std::int32_t p, std::int32_t a, std::int32_t s) : table_(p, a, s) {
    update_input_index();
}

void FullTableState::set_input(const BitVector& v) {
    table_.current_input.copy(v);
    update_input_index();
}

void FullTableState::set_output_function(Array<BitVector> t) {
    table_.output_function = std::move(t);
}

void FullTableState::set_transition_function(Array<std::int32_t> t) {
    table_.transition_function = std::move(t);
}

// The typeid test runs first, so a plain state never equals a genetic one and the cast after it
// cannot throw.
bool FullTableState::equals(const State& other) const {
    return typeid(other) == typeid(*this) && *this == dynamic_cast<const FullTableState&>(other);
}

FullTableState* FullTableState::make_copy() const {
    return new FullTableState(*this);
}

void GeneticFullTableState::randomize() {
    table_.randomize_rows();
}

std::unique_ptr<GeneticState> GeneticFullTableState::mutate() const {
    auto copy = std::make_unique<GeneticFullTableState>(*this);
    copy->table_.mutate_rows();
    return copy;
}

Children<GeneticState> GeneticFullTableState::crossover(const GeneticState& other) const {
    // A state of another class makes this reference cast throw std::bad_cast before a child is
    // built.
    const auto& second = dynamic_cast<const GeneticFullTableState&>(other);
    auto child1 = std::make_unique<GeneticFullTableState>(*this);
    auto child2 = std::make_unique<GeneticFullTableState>(second);
    FullTable::cross_rows(child1->table_, child2->table_);
    return {std::move(child1), std::move(child2)};
}

GeneticFullTableState* GeneticFullTableState::make_copy() const {
    return new GeneticFullTableState(*this);
}

} // namespace velmora
