#pragma once

// The reference flight: a scripted pilot flies the stand-in's model for 300 simulated seconds,
// taking off from "KJYO" and climbing out, through the program's own broker and actions over an
// in-memory link; the flight is then written as the three reference files the program reads.

#include "standin/flight_model.hpp"

#include <string>

namespace velmora {

class XPlaneBroker;
class XplaneCo;

// The scripted pilot. It acts only through the program's 24 actions, deciding from the data
// the broker holds and from the seconds since the flight's start.
class ReferencePilot {
public:
    // Performs the actions due now (possibly none). elapsed: simulated seconds since the
    // flight's start.
    void act(XPlaneBroker& broker, XplaneCo& aircraft, float elapsed);
    int phase() const noexcept { return phase_; }

private:
    int phase_ = 0;
    float phase_start_ = 0.0f;
};

// The texts of the three reference files.
struct ReferenceFiles {
    std::string route;    // route.txt
    std::string checks;   // chk.txt
    std::string best_fit; // best_fit.txt
};

// Flies the reference flight twice on fresh models: first to record the route and the check
// predicates second by second, then, measured against them by the broker, to take the fitness
// the flight earns for every span of 1..300 seconds. step: the model's time step.
ReferenceFiles generate_reference_files(double step = FlightModel::default_step);

// The fitness that the reference pilot earns over one evaluation of `span` seconds, flown by
// itself on a fresh model and measured against the given files' route and check table.
float reference_fitness(const ReferenceFiles& files, int span,
                        double step = FlightModel::default_step);

// Writes the three files into folder (which must exist) under their names.
void write_reference_files(const ReferenceFiles& files, const std::string& folder);

} // namespace velmora
