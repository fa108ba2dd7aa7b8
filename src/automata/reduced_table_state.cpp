/*
 * Implements a state that looks at a masked subset of its inputs, so n significant predicates need
 * 2^n rows however long the full input is. set_input gathers the masked bits into the table's own
 * input, whose binary value picks the row. Crossover first deals the parents' masks out to two
 * children, then finds for each child row the parents' rows that agree with it and derives the
 * next state and the output bits from those. The draws come from state_random, so the order of
 * loops and calls decides which value each draw settles.
 */
#include "automata/reduced_table_state.hpp"

#include "automata/control_object.hpp"
#include "evolution/my_random.hpp"
#include "support/failure.hpp"

#include <string>
#include <typeinfo>
#include <utility>

namespace velmora {

namespace {

std::int32_t true_count(const BitVector& v) {
    std::int32_t n = 0;
    for (std::int32_t i = v.lower(); i <= v.upper(); ++i) {
        if (v[i]) {
            ++n;
        }
    }
    return n;
}

// The operators index their tables with the significant predicates; a mask whose number of
// true entries differs from the count would select wrong rows or never finish randomize.
void check_mask(const ReducedTableState& s) {
    const std::int32_t marked = true_count(s.significant_predicates());
    if (marked != s.significant_predicate_count()) {
        throw Failure(out_of_bounds_error, "Significant predicate count " +
                                               std::to_string(s.significant_predicate_count()) +
                                               " differs from the " + std::to_string(marked) +
                                               " significant predicates of the state.");
    }
}

// The masks themselves may differ, but the counts must agree: a child starts as a copy of one
// parent, while next states, output bits and row numbers from both parents are used to fill it.
void check_same_shape(const ReducedTableState& a, const ReducedTableState& b) {
    if (a.predicate_count() != b.predicate_count() || a.action_count() != b.action_count() ||
        a.state_count() != b.state_count() ||
        a.significant_predicate_count() != b.significant_predicate_count()) {
        throw Failure(out_of_bounds_error,
                      "Crossover of reduced-table states of different shapes.");
    }
}

} // namespace

ReducedTableState::ReducedTableState(std::int32_t p, std::int32_t a, std::int32_t s,
                                     std::int32_t sp)
    : predicate_count_(p) {
    if (p < 0 || p > FullTable::max_width) {
        fail_out_of_bounds("Predicate count", p, 0, FullTable::max_width);
    }
    if (sp < 0 || sp > p) {
        fail_out_of_bounds("Significant predicate count", sp, 0, p);
    }
    current_input_ = BitVector(1, p);
    significant_predicates_ = BitVector(1, p);
    // With p = 4 and sp = 2 the mask becomes true, true, false, false.
    for (std::int32_t i = 1; i <= sp; ++i) {
        significant_predicates_[i] = true;
    }
    // Last, because update_input_index reads the input and the mask made above.
    make_table(sp, a, s);
}

// Nothing is recomputed or checked here. The table's current_input and input_index must already
// fit the mask and the full input, or next_state reads another row until the next set_input.
ReducedTableState::ReducedTableState(std::int32_t p, BitVector significant_predicates,
                                     BitVector current_input, FullTable table)
    : table_(std::move(table)), predicate_count_(p), current_input_(std::move(current_input)),
      significant_predicates_(std::move(significant_predicates)) {}

ReducedTableState ReducedTableState::make_for_computer(const ControlObject& computer,
                                                       std::int32_t s, std::int32_t sp) {
    return ReducedTableState(computer.predicate_count(), computer.action_count(), s, sp);
}

void ReducedTableState::make_table(std::int32_t n, std::int32_t a, std::int32_t s) {
    table_ = FullTable(n, a, s);
    update_input_index();
}

void ReducedTableState::set_input(const BitVector& v) {
    current_input_.copy(v);
    update_input_index();
}

void ReducedTableState::update_input_index() {
    BitVector& significant_input = table_.current_input;
    const std::int32_t count = table_.predicate_count;
    // Rebuilt all false on every call; the storage is reused when it already has the bounds.
    if (significant_input.lower() == 1 && significant_input.upper() == count) {
        significant_input.clear_all();
    } else {
        significant_input = BitVector(1, count);
    }
    // i counts the bits gathered and e walks the full input. The loop ends on i alone, so the mask
    // needs at least count true entries, or e runs past its end. Example: mask true, false, true,
    // true with input 1, 0, 0, 1 gathers 1, 0, 1, which is 5 and selects row 6.
    std::int32_t i = 1;
    std::int32_t e = current_input_.lower();
    while (i <= count) {
        if (significant_predicates_[e]) {
            significant_input[i] = current_input_[e];
            ++i;
        }
        ++e;
    }
    table_.update_input_index();
}

void ReducedTableState::set_output_function(Array<BitVector> t) {
    table_.output_function = std::move(t);
}

void ReducedTableState::set_transition_function(Array<std::int32_t> t) {
    table_.transition_function = std::move(t);
}

// The latest input and selected row are compared along with the mask and table, so two states with
// identical tables differ if they last saw different inputs.
bool ReducedTableState::equals(const State& other) const {
    return typeid(other) == typeid(*this) && *this == dynamic_cast<const ReducedTableState&>(other);
}

ReducedTableState* ReducedTableState::make_copy() const {
    return new ReducedTableState(*this);
}

void GeneticReducedTableState::randomize() {
    const std::int32_t count = significant_predicate_count();
    // With more significant predicates than predicates the selection below would never end.
    if (count < 0 || count > significant_predicates_.count()) {
        fail_out_of_bounds("Significant predicate count", count, 0,
                           significant_predicates_.count());
    }
    MyRandom& random = state_random();
    significant_predicates_.clear_all();
    std::int32_t marked = 0;
    // A draw that hits a marked predicate is used up without counting, so the number of draws
    // varies and tends to grow as count nears the number of predicates. A count of 0 takes no draw
    // here and leaves an all-false mask.
    while (marked != count) {
        random.forth();
        const std::int32_t p =
            random.random_integer(significant_predicates_.lower(), significant_predicates_.upper());
        if (!significant_predicates_[p]) {
            significant_predicates_[p] = true;
            ++marked;
        }
    }
    // The selected row still stems from the earlier mask, so set_input has to come before
    // next_state or output is read.
    table_.randomize_rows();
}

std::unique_ptr<GeneticState> GeneticReducedTableState::mutate() const {
    auto copy = std::make_unique<GeneticReducedTableState>(*this);
    copy->table_.mutate_rows();
    return copy;
}

Children<GeneticState> GeneticReducedTableState::crossover(const GeneticState& other) const {
    const auto& b = dynamic_cast<const GeneticReducedTableState&>(other);
    // The checks come before the children are made and before the first draw, so a rejected pair
    // leaves the random sequence where it was.
    check_same_shape(*this, b);
    check_mask(*this);
    check_mask(b);
    auto child1 = std::make_unique<GeneticReducedTableState>(*this);
    auto child2 = std::make_unique<GeneticReducedTableState>(b);
    // The masks must be settled first, because rebuild_rows reads the child's mask to interpret
    // its row numbers. child1 is rebuilt before child2 from the same generator, so swapping the
    // two calls would change both results.
    recombine_significant_predicates(b, *child1, *child2);
    rebuild_rows(b, *child1);
    rebuild_rows(b, *child2);
    return {std::move(child1), std::move(child2)};
}

void GeneticReducedTableState::rebuild_rows(const GeneticReducedTableState& other,
                                            GeneticReducedTableState& child) const {
    Array<std::int32_t>& transitions = child.table_.transition_function;
    // The child can be overwritten row by row because votes and blends read the parents' tables,
    // not the child's. Its row range stays right since its new mask has as many true entries as
    // the parent it was copied from. In each row the next state is drawn before the output bits.
    for (std::int32_t j = transitions.lower(); j <= transitions.upper(); ++j) {
        const RowListPair rows = row_patterns(j, other, child);
        transitions[j] = vote_next_state(rows, other);
        child.table_.output_function[j] = blend_output(rows, other);
    }
}

void GeneticReducedTableState::recombine_significant_predicates(
    const GeneticReducedTableState& other, GeneticReducedTableState& child1,
    GeneticReducedTableState& child2) const {
    const BitVector& a = significant_predicates_;
    const BitVector& b = other.significant_predicates_;
    BitVector& c1 = child1.significant_predicates_;
    BitVector& c2 = child2.significant_predicates_;
    // q1 and q2 are the places still free in each child. After the shared predicates are taken
    // off, q1 + q2 equals the number of predicates held by just one parent, so both reach 0 at the
    // end of the second loop. This relies on equal counts and on masks that match them, which
    // crossover checks.
    std::int32_t q1 = significant_predicate_count();
    std::int32_t q2 = significant_predicate_count();
    c1.clear_all();
    c2.clear_all();
    for (std::int32_t i = a.lower(); i <= a.upper(); ++i) {
        if (a[i] && b[i]) {
            c1[i] = true;
            c2[i] = true;
            --q1;
            --q2;
        }
    }
    MyRandom& random = state_random();
    for (std::int32_t i = a.lower(); i <= a.upper(); ++i) {
        if (a[i] == b[i]) {
            continue;
        }
        // Once one child is full, the rest go to the other without a draw. Example: parents with
        // predicates {1, 2} and {1, 3} share 1, leaving one place each. If the draw gives 2 to
        // child1, then 3 goes to child2.
        if (q1 <= 0) {
            c2[i] = true;
            --q2;
        } else if (q2 <= 0) {
            c1[i] = true;
            --q1;
        } else {
            random.forth();
            if (random.real_item() < 0.5f) {
                c1[i] = true;
                --q1;
            } else {
                c2[i] = true;
                --q2;
            }
        }
    }
}

GeneticReducedTableState::RowListPair
GeneticReducedTableState::row_patterns(std::int32_t j, const GeneticReducedTableState& other,
                                       const GeneticReducedTableState& child) const {
    RowPattern pa(1, significant_predicate_count());
    RowPattern pb(1, other.significant_predicate_count());
    BitVector bits(1, child.significant_predicate_count());
    // Rows start at 1, so row j stands for the binary value j - 1.
    bits.set_from_integer(j - 1);
    const BitVector& in_a = significant_predicates_;
    const BitVector& in_b = other.significant_predicates_;
    const BitVector& in_child = child.significant_predicates_;
    // o, a and b are positions among the significant predicates of the child, A and B, and each
    // advances just where its own mask is true. Example: A has {1, 2}, B has {1, 3}, the child {1,
    // 3}, and j = 2 gives bits false, true. A's pattern is then false, NEVERMIND, matching rows 1
    // and 2; B's is false, true, matching row 2.
    std::int32_t o = 1;
    std::int32_t a = 1;
    std::int32_t b = 1;
    for (std::int32_t i = in_a.lower(); i <= in_a.upper(); ++i) {
        if (in_child[i]) {
            if (in_a[i]) {
                pa[a].set_boolean(bits[o]);
            }
            if (in_b[i]) {
                pb[b].set_boolean(bits[o]);
            }
            ++o;
        }
        if (in_a[i]) {
            ++a;
        }
        if (in_b[i]) {
            ++b;
        }
    }
    RowListPair rows(1, 2);
    rows[1] = matching_rows(pa);
    rows[2] = matching_rows(pb);
    return rows;
}

GeneticReducedTableState::MatchingRows
GeneticReducedTableState::matching_rows(const RowPattern& pattern) {
    std::int32_t n = 0;
    for (std::int32_t i = pattern.lower(); i <= pattern.upper(); ++i) {
        if (pattern[i] == nevermind()) {
            ++n;
        }
    }
    BitVector bits(1, n);
    // A pattern without open entries still gives one row, so the list is never empty and share can
    // divide by its length.
    const std::int32_t size = std::int32_t{1} << n;
    MatchingRows list(1, size);
    for (std::int32_t t = 0; t < size; ++t) {
        bits.set_from_integer(t);
        list[t + 1] = fill_pattern(pattern, bits).to_integer() + 1;
    }
    return list;
}

BitVector GeneticReducedTableState::fill_pattern(const RowPattern& pattern, const BitVector& bits) {
    BitVector result(pattern.lower(), pattern.upper());
    std::int32_t m = bits.lower();
    for (std::int32_t i = pattern.lower(); i <= pattern.upper(); ++i) {
        if (pattern[i] == nevermind()) {
            result[i] = bits[m];
            ++m;
        } else {
            // Reached just for fixed entries, so is_true is a plain true or false here. Pattern
            // false, NEVERMIND, true with the single bit true gives false, true, true: value 3,
            // row 4.
            result[i] = pattern[i].is_true();
        }
    }
    return result;
}

namespace {

// 0.5 split evenly over the rows, the quotient in double precision rounded to single.
float share(const GeneticReducedTableState::MatchingRows& rows) {
    // Lists from matching_rows have a power of two as length, so the quotient is exact in single
    // precision: 0.5 for one row, 0.125 for four.
    return static_cast<float>(0.5 / static_cast<double>(rows.count()));
}

} // namespace

std::int32_t
GeneticReducedTableState::vote_next_state(const RowListPair& rows,
                                          const GeneticReducedTableState& other) const {
    // Indexed by next state, so the parents' transitions must lie in 1..state_count. Example: A's
    // two rows name states 3 and 1, B's single row names 3; state 3 gets 0.25 + 0.5 = 0.75 and
    // state 1 gets 0.25.
    Array<float> votes(1, state_count(), 0.0f);
    const float wa = share(rows[1]);
    const float wb = share(rows[2]);
    const MatchingRows& ra = rows[1];
    const MatchingRows& rb = rows[2];
    for (std::int32_t k = ra.lower(); k <= ra.upper(); ++k) {
        votes[table_.transition_function[ra[k]]] += wa;
    }
    for (std::int32_t k = rb.lower(); k <= rb.upper(); ++k) {
        votes[other.table_.transition_function[rb[k]]] += wb;
    }
    MyRandom& random = state_random();
    random.forth();
    return random.roulette(votes);
}

BitVector GeneticReducedTableState::blend_output(const RowListPair& rows,
                                                 const GeneticReducedTableState& other) const {
    BitVector result(1, action_count());
    const float wa = share(rows[1]);
    const float wb = share(rows[2]);
    const MatchingRows& ra = rows[1];
    const MatchingRows& rb = rows[2];
    MyRandom& random = state_random();
    for (std::int32_t bit = 1; bit <= action_count(); ++bit) {
        float sum = 0.0f;
        for (std::int32_t k = ra.lower(); k <= ra.upper(); ++k) {
            if (table_.output_function[ra[k]][bit]) {
                sum += wa;
            }
        }
        for (std::int32_t k = rb.lower(); k <= rb.upper(); ++k) {
            if (other.table_.output_function[rb[k]][bit]) {
                sum += wb;
            }
        }
        // The draw is taken even when the matching rows agree on the bit, so the number of draws
        // per row depends on action_count alone. With a sum of 0 the strict comparison keeps the
        // bit false for a draw of 0 or more.
        random.forth();
        result[bit] = sum > random.real_item();
    }
    return result;
}

const Trinary& GeneticReducedTableState::nevermind() {
    // Built on the first call, so it is ready whatever order other static objects are initialised
    // in.
    static const Trinary value = Trinary::nevermind();
    return value;
}

GeneticReducedTableState* GeneticReducedTableState::make_copy() const {
    return new GeneticReducedTableState(*this);
}

} // namespace velmora
