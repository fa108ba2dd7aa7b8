/*
 * Translates between datagrams and the flight model in both directions. Incoming bytes pass
 * through three decoders and become a call on the model; outgoing bytes are encoded from the
 * model's current records. ModelLink joins the two in memory, and its receive is what moves the
 * model's time on.
 */
#include "standin/model_link.hpp"

#include <algorithm>

namespace velmora {

InputOutcome apply_program_datagram(FlightModel& model, std::span<const Byte> datagram) {
    // A datagram that decodes but is refused by the model ends as ignored, without trying the
    // other decoders; bad is left for what all three reject.
    if (const auto key = decode_key_datagram(datagram)) {
        return model.press_key(*key) ? InputOutcome::key : InputOutcome::ignored;
    }
    if (const auto record = decode_data_datagram(datagram)) {
        return model.write_data_set(*record) ? InputOutcome::data_set : InputOutcome::ignored;
    }
    if (const auto placement = decode_airport_datagram(datagram)) {
        return model.place_at_airport(*placement) ? InputOutcome::placement : InputOutcome::ignored;
    }
    return InputOutcome::bad;
}

std::size_t encode_model_datagram(const FlightModel& model,
                                  std::span<Byte, max_received_datagram_size> out) {
    const auto records = model.records();
    return encode_data_records(records, out);
}

ModelLink::ModelLink(FlightModel& model, Observer observer)
    : model_(model), observer_(std::move(observer)) {}

void ModelLink::send(std::span<const Byte> datagram) {
    if (apply_program_datagram(model_, datagram) == InputOutcome::bad) {
        ++bad_;
    }
}

std::size_t ModelLink::receive(std::span<Byte, max_received_datagram_size> buffer) {
    // Advancing before encoding makes the first datagram show the model after one step, not its
    // starting state.
    model_.advance();
    std::array<Byte, max_received_datagram_size> packet{};
    const std::size_t length = encode_model_datagram(model_, packet);
    std::copy_n(packet.begin(), length, buffer.begin());
    ++delivered_;
    if (observer_) {
        observer_(std::span<const Byte>(packet.data(), length));
    }
    return length;
}

} // namespace velmora
