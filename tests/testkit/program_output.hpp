#pragma once

// What a whole run of the program shows: its output, and what it stored.

#include <regex>
#include <string>
#include <vector>

namespace velmora {

class Evolution;
class XplaneCo;

// The first line of the program's output.
inline constexpr const char* program_heading = "Current population best individual's fitness\n";
// One generation line of the output: a "%g" number, then the span (the match's group 1).
extern const std::regex generation_line;

// The generation lines of an output, in order, as their spans.
std::vector<int> spans_of(const std::string& output);

// The aircraft object of a stored evolution: the computer of its prototype.
XplaneCo& aircraft_of(const Evolution& evolution);

} // namespace velmora
