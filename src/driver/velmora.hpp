#pragma once

#include <cstdint>
#include <string>

namespace velmora {

// The root of the program: its constructor is the whole experiment. It makes the aircraft
// object, the prototype of the individuals and the evolution (or continues the evolution stored
// in "population"), then walks through the generations, printing the best fitness and the
// evaluation span of each and storing the whole evolution after each, until the span reaches
// final_timeout_sec. It then stores the best automaton of the last generation in "result",
// prints its closing messages and waits for one character from standard input.
//
// Every setting is a constant of this class; the run reads no argument, no environment variable
// and no configuration file. Every line of output is flushed as it is written: a run lasts hours
// and its output often goes to a pipe or a log file. Failures are not handled here: they end the
// program (driver/main.cpp).
class Velmora {
public:
    static constexpr std::int32_t state_count = 12;
    static constexpr std::int32_t significant_predicate_count = 1;
    static constexpr std::int32_t population_size = 100;
    static constexpr float survivers_part = 0.1f;
    static constexpr std::int32_t final_timeout_sec = 300;
    static constexpr const char* population_file = "population";
    static constexpr const char* result_file = "result";

    static constexpr const char* heading = "Current population best individual's fitness";
    static constexpr const char* finished_message = "Optimization finished";
    static constexpr const char* result_message = "Resulting automaton stored in file: ";

    // make: runs the whole experiment.
    Velmora();

    // One generation line: fitness in "%g" (widened to double), " (", span, " s)".
    static std::string generation_line(float fitness, std::int32_t timeout_sec);
    // "population" followed by the generation count in decimal: population1, population12.
    static std::string generation_file(std::int32_t generation_count);
};

} // namespace velmora
