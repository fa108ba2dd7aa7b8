#pragma once

#include "flight/x_plane_broker.hpp"
#include "simulator/datagram_link.hpp"
#include "simulator/datagrams.hpp"

#include <cstddef>
#include <deque>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace velmora {

// An in-memory simulator behind the broker's datagram link, for exact, deterministic tests.
// A test queues the datagrams the broker will receive (or supplies a callback that makes the
// next one on demand) and reads back what the broker sent and in which order.
//
//   ScriptedSimulator sim;
//   auto broker = sim.make_broker();
//   sim.queue({{1, {100.0f}}, {19, {1, 2, 3, 4, 5, 6}}});   // one DATA datagram of two records
//   broker->update();
//   EXPECT_EQ(sim.transcript(), "R");
//
// The simulator's state is shared with the links it hands out, so it may go before or after
// the broker that holds its link.
class ScriptedSimulator {
public:
    // One datagram to be received, or one that the broker sent.
    using Datagram = std::vector<Byte>;
    // Makes the next datagram when the queue is empty.
    using Source = std::function<Datagram()>;

    ScriptedSimulator();

    // A link for a broker; every link made here talks to this simulator.
    std::unique_ptr<DatagramLink> link();
    // A broker over a link of this simulator, with the shared broker's port and address.
    std::unique_ptr<XPlaneBroker> make_broker();

    // --- What the broker will receive, in order ---------------------------------------------
    // A datagram of raw bytes (any length; one over 689 bytes makes the receive fail as the
    // UDP link does).
    void queue_bytes(Datagram datagram);
    // A "DATA" datagram of these records.
    void queue(std::initializer_list<DataRecord> records);
    void queue(const std::vector<DataRecord>& records);
    // A "DATA" datagram carrying only set 1 with field 1 = time.
    void queue_time(float time);
    // Called for the next datagram whenever the queue is empty; without one, receiving from
    // an empty queue throws std::logic_error (the test is then wrong about how many receives
    // the code makes).
    void set_source(Source source);

    // --- Builders ---------------------------------------------------------------------------
    static Datagram data_datagram(std::initializer_list<DataRecord> records);
    static Datagram data_datagram(const std::vector<DataRecord>& records);
    // Set 1 with field 1 = time, the other fields 0.
    static DataRecord time_record(float time);

    // --- What happened ----------------------------------------------------------------------
    // Receives made so far.
    int receive_count() const;
    // Datagrams queued and not yet received.
    std::size_t pending() const;
    // Every datagram the broker sent, in order.
    const std::vector<Datagram>& sent() const;
    // The keys of the "CHAR" datagrams sent, in order.
    std::string sent_keys() const;
    // The records of the "DATA" datagrams sent, in order.
    std::vector<DataRecord> sent_data() const;
    // The airport placements sent, in order.
    std::vector<AirportPlacement> sent_airports() const;
    // Every receive and send in order, space-separated: "R" for a receive, "K:q" for key q,
    // "D:23" for a "DATA" datagram of set 23, "A:KJYO" for an airport placement and "?" for
    // anything else. For instance "R K:q R K:q".
    std::string transcript() const;
    // Forgets what was sent and received so far (the queue stays).
    void clear_history();

private:
    struct State;
    class Link;
    std::shared_ptr<State> state_;
};

} // namespace velmora
