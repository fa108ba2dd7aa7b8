#pragma once

// Small builders for the state and automaton tests.

#include "automata/bit_vector.hpp"
#include "automata/reduced_table_state.hpp"
#include "draw_script.hpp"
#include "evolution/my_random.hpp"
#include "support/array.hpp"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace velmora::fixtures {

// A vector 1..n from a string of '0' and '1', element 1 first.
inline BitVector bits(std::string_view text) {
    BitVector v(1, static_cast<int>(text.size()));
    for (std::size_t k = 0; k < text.size(); ++k) {
        v[static_cast<int>(k) + 1] = text[k] == '1';
    }
    return v;
}

// The elements as '0' and '1', lower first.
inline std::string text(const BitVector& v) {
    std::string s;
    for (int i = v.lower(); i <= v.upper(); ++i) {
        s.push_back(v[i] ? '1' : '0');
    }
    return s;
}

inline std::vector<std::int32_t> items(const Array<std::int32_t>& a) {
    std::vector<std::int32_t> v;
    for (int i = a.lower(); i <= a.upper(); ++i) {
        v.push_back(a[i]);
    }
    return v;
}

inline std::vector<std::string> rows(const Array<BitVector>& table) {
    std::vector<std::string> v;
    for (int i = table.lower(); i <= table.upper(); ++i) {
        v.push_back(text(table[i]));
    }
    return v;
}

inline Array<BitVector> output_table(std::initializer_list<std::string_view> rows) {
    Array<BitVector> t(1, static_cast<int>(rows.size()));
    int i = 1;
    for (auto row : rows) {
        t[i++] = bits(row);
    }
    return t;
}

inline Array<std::int32_t> transition_table(std::initializer_list<std::int32_t> next) {
    Array<std::int32_t> t(1, static_cast<int>(next.size()));
    int i = 1;
    for (auto n : next) {
        t[i++] = n;
    }
    return t;
}

// The significant predicates of a reduced-table state, ascending.
inline std::vector<std::int32_t> significant(const ReducedTableState& s) {
    std::vector<std::int32_t> v;
    const BitVector& mask = s.significant_predicates();
    for (int i = mask.lower(); i <= mask.upper(); ++i) {
        if (mask[i]) {
            v.push_back(i);
        }
    }
    return v;
}

// A genetic reduced-table state over p predicates, a actions and s states that reads the given
// distinct predicates (chosen by its own randomize on arranged draws), with the table of a fresh
// state: every row all false and naming state 1.
inline GeneticReducedTableState reading(std::int32_t p, std::int32_t a, std::int32_t s,
                                        std::vector<std::int32_t> predicates) {
    GeneticReducedTableState state(p, a, s, static_cast<std::int32_t>(predicates.size()));
    std::vector<draws::Condition> conditions;
    for (auto k : predicates) {
        conditions.push_back(draws::integer_is(1, p, k));
    }
    draws::next_draws_meet(state_random(), conditions);
    state.randomize();
    const std::int32_t n = std::int32_t{1} << predicates.size();
    state.set_output_function(Array<BitVector>(1, n, BitVector(1, a)));
    state.set_transition_function(Array<std::int32_t>(1, n, 1));
    return state;
}

// Draws taken from state_random while f runs.
template <class F>
std::int32_t draws_during(F&& f) {
    const std::int32_t before = state_random().index();
    f();
    return state_random().index() - before;
}

} // namespace velmora::fixtures
