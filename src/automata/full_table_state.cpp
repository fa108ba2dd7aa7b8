/*
 * Wraps a lookup table as an automaton state and breeds such states by copying whole objects and
 * changing the copies. The constructor and set_input both end by recomputing the selected row, so
 * the row number follows the input that was set last. Mutate and crossover leave their parents
 * unchanged.
 */
#include "automata/full_table_state.hpp"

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

std::unique_ptr<State> FullTableState::clone() const {
    return std::make_unique<FullTableState>(*this);
}

void GeneticFullTableState::randomize() {
    table_.randomize_rows();
}

std::shared_ptr<GeneticState> GeneticFullTableState::mutate() const {
    auto copy = std::make_shared<GeneticFullTableState>(*this);
    copy->table_.mutate_rows();
    return copy;
}

Array<std::shared_ptr<GeneticState>>
GeneticFullTableState::crossover(const GeneticState& other) const {
    // Throws std::bad_cast before a child is made when other has another class.
    const auto& second = dynamic_cast<const GeneticFullTableState&>(other);
    auto child1 = std::make_shared<GeneticFullTableState>(*this);
    auto child2 = std::make_shared<GeneticFullTableState>(second);
    // Works in place on the two copies, so child 1 must start from this state and child 2 from
    // second.
    FullTable::cross_rows(child1->table_, child2->table_);
    Array<std::shared_ptr<GeneticState>> children(1, 2);
    children[1] = std::move(child1);
    children[2] = std::move(child2);
    return children;
}

std::unique_ptr<State> GeneticFullTableState::clone() const {
    return std::make_unique<GeneticFullTableState>(*this);
}

} // namespace velmora
