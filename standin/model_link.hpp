#pragma once

// What the stand-in does with the datagrams the program sends, and the model's side of the
// datagram-link seam: a link that connects a broker straight to a flight model in memory,
// without sockets (the reference-file generator and the tests fly the model through it).

#include "simulator/datagram_link.hpp"
#include "standin/flight_model.hpp"

#include <cstddef>
#include <functional>
#include <span>

namespace velmora {

// How a received datagram was taken.
enum class InputOutcome {
    key,       // a "CHAR" the model knows
    data_set,  // a "DATA" write of a set the model knows
    placement, // a "PAPT" for the starting airport
    ignored,   // well formed, but meaningless to the model (an unknown key, set or airport)
    bad,       // none of the three formats, or not of its format's exact size
};

// Decodes one datagram from the program and applies it to the model.
InputOutcome apply_program_datagram(FlightModel& model, std::span<const Byte> datagram);

// Writes the model's records into out as one "DATA" datagram and returns its length.
std::size_t encode_model_datagram(const FlightModel& model,
                                  std::span<Byte, max_received_datagram_size> out);

// A link whose far end is a flight model: a send applies the datagram to the model, a receive
// advances the model by one step and delivers its datagram. Every delivered datagram is also
// shown to the observer, when there is one.
class ModelLink final : public DatagramLink {
public:
    using Observer = std::function<void(std::span<const Byte> datagram)>;

    explicit ModelLink(FlightModel& model, Observer observer = {});

    void send(std::span<const Byte> datagram) override;
    std::size_t receive(std::span<Byte, max_received_datagram_size> buffer) override;

    long delivered() const noexcept { return delivered_; }
    long bad_inputs() const noexcept { return bad_; }

private:
    FlightModel& model_;
    Observer observer_;
    long delivered_ = 0;
    long bad_ = 0;
};

} // namespace velmora
