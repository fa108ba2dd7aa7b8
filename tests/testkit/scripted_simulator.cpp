/*
 * Stands in for the simulator at the far end of a broker's datagram link, entirely in memory.
 * Queued datagrams, or those a source callback makes, flow to the broker through Link::receive,
 * and what the broker sends is stored by Link::send. Simulator and links work on one shared State,
 * so a test can queue input and read results while the broker holds its link. The sent_ queries
 * and transcript decode the stored bytes only when asked.
 */
#include "testkit/scripted_simulator.hpp"

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace velmora {

// Held by shared_ptr from the simulator and from each link, so it lives until the last of them is
// gone.
struct ScriptedSimulator::State {
    std::deque<Datagram> queue;
    Source source;
    int receives = 0;
    std::vector<Datagram> sent;
    // "R" for a receive, or the index into `sent` of a send.
    std::vector<std::optional<std::size_t>> events;
};

class ScriptedSimulator::Link final : public DatagramLink {
public:
    explicit Link(std::shared_ptr<State> state) : state_(std::move(state)) {}

    void send(std::span<const Byte> datagram) override {
        state_->sent.emplace_back(datagram.begin(), datagram.end());
        // Refers to the datagram just stored, so it must follow the line above: the first send
        // records index 0, the second index 1.
        state_->events.emplace_back(state_->sent.size() - 1);
    }

    std::size_t receive(std::span<Byte, max_received_datagram_size> buffer) override {
        Datagram next;
        // Queued datagrams go first; the source is asked only once the queue has run dry, so a
        // test can script an opening and generate the rest.
        if (!state_->queue.empty()) {
            next = std::move(state_->queue.front());
            state_->queue.pop_front();
        } else if (state_->source) {
            next = state_->source();
        } else {
            // Thrown before the counters are touched, so a receive that had nothing to deliver
            // appears in neither receive_count nor transcript.
            throw std::logic_error("scripted simulator: a receive with no datagram queued");
        }
        // Counted before the size check: an oversized datagram has already left the queue, and its
        // failed receive still shows as "R".
        ++state_->receives;
        state_->events.emplace_back(std::nullopt);
        if (next.size() > buffer.size()) {
            fail_oversized_datagram("Cannot receive from the simulator", next.size());
        }
        std::copy(next.begin(), next.end(), buffer.begin());
        return next.size();
    }

private:
    std::shared_ptr<State> state_;
};

ScriptedSimulator::ScriptedSimulator() : state_(std::make_shared<State>()) {}

std::unique_ptr<DatagramLink> ScriptedSimulator::link() {
    return std::make_unique<Link>(state_);
}

std::unique_ptr<XPlaneBroker> ScriptedSimulator::make_broker() {
    return std::make_unique<XPlaneBroker>(XPlaneBroker::shared_port, XPlaneBroker::shared_ip,
                                          link());
}

void ScriptedSimulator::queue_bytes(Datagram datagram) {
    state_->queue.push_back(std::move(datagram));
}

void ScriptedSimulator::queue(std::initializer_list<DataRecord> records) {
    queue_bytes(data_datagram(records));
}

void ScriptedSimulator::queue(const std::vector<DataRecord>& records) {
    queue_bytes(data_datagram(records));
}

void ScriptedSimulator::queue_time(float time) {
    queue({time_record(time)});
}

void ScriptedSimulator::set_source(Source source) {
    state_->source = std::move(source);
}

ScriptedSimulator::Datagram
ScriptedSimulator::data_datagram(std::initializer_list<DataRecord> records) {
    // The span only borrows the list's records, which live long enough because encoding finishes
    // within this call and returns bytes of its own.
    return encode_data_records(std::span<const DataRecord>(records.begin(), records.size()));
}

ScriptedSimulator::Datagram
ScriptedSimulator::data_datagram(const std::vector<DataRecord>& records) {
    return encode_data_records(records);
}

DataRecord ScriptedSimulator::time_record(float time) {
    DataRecord record;
    record.set = 1;
    // Fields are numbered from 1 in the protocol's terms but stored from 0, so field 1 is
    // fields[0].
    record.fields[0] = time;
    return record;
}

int ScriptedSimulator::receive_count() const {
    return state_->receives;
}

std::size_t ScriptedSimulator::pending() const {
    return state_->queue.size();
}

const std::vector<ScriptedSimulator::Datagram>& ScriptedSimulator::sent() const {
    return state_->sent;
}

std::string ScriptedSimulator::sent_keys() const {
    std::string keys;
    for (const Datagram& datagram : state_->sent) {
        // Datagrams that do not decode as a key are skipped, so the result says nothing about what
        // was sent between two keys; transcript keeps that order.
        if (const auto key = decode_key_datagram(datagram)) {
            keys += *key;
        }
    }
    return keys;
}

std::vector<DataRecord> ScriptedSimulator::sent_data() const {
    std::vector<DataRecord> records;
    for (const Datagram& datagram : state_->sent) {
        if (const auto record = decode_data_datagram(datagram)) {
            records.push_back(*record);
        }
    }
    return records;
}

std::vector<AirportPlacement> ScriptedSimulator::sent_airports() const {
    std::vector<AirportPlacement> placements;
    for (const Datagram& datagram : state_->sent) {
        if (const auto placement = decode_airport_datagram(datagram)) {
            placements.push_back(*placement);
        }
    }
    return placements;
}

std::string ScriptedSimulator::transcript() const {
    std::string text;
    for (const auto& event : state_->events) {
        if (!text.empty()) {
            text += ' ';
        }
        if (!event) {
            text += 'R';
            continue;
        }
        // The index stays valid because sent only grows until clear_history empties it along with
        // events.
        const Datagram& datagram = state_->sent[*event];
        // The decoders are tried in turn and the first that accepts the datagram names it.
        // Receiving, sending key q and then sending bytes none of them accepts gives "R K:q ?".
        if (const auto key = decode_key_datagram(datagram)) {
            text += "K:";
            text += *key;
        } else if (const auto record = decode_data_datagram(datagram)) {
            text += "D:" + std::to_string(record->set);
        } else if (const auto placement = decode_airport_datagram(datagram)) {
            text += "A:" + std::string(placement->code.begin(), placement->code.end());
        } else {
            text += '?';
        }
    }
    return text;
}

// sent and events must be cleared together, since events holds indexes into sent. A source that
// was set stays in place, as the queue does.
void ScriptedSimulator::clear_history() {
    state_->receives = 0;
    state_->sent.clear();
    state_->events.clear();
}

} // namespace velmora
