#pragma once

#include "flight/reference_files.hpp"
#include "simulator/data_table.hpp"
#include "simulator/datagram_link.hpp"
#include "support/array.hpp"

#include <array>
#include <memory>
#include <string>
#include <string_view>

namespace velmora {

// The program's only connection to X-Plane. It keeps `data`, the latest value of every data
// set, exchanges datagrams with the simulator through its link, and measures how far the flight
// departs from the reference flight.
//
// Definitions are spread by subject: the link and senders in x_plane_broker.cpp, the check
// predicates in check_predicates.cpp, the measurement step and fitness in measurement.cpp, the
// actions and the flight reset in actions.cpp, the input predicates in aircraft_predicates.cpp.
class XPlaneBroker {
public:
    // The simulator's port, to which every datagram is sent.
    static constexpr int simulator_port = 49000;
    // The shared broker's local port and the simulator's address.
    static constexpr int shared_port = 48999;
    static constexpr const char* shared_ip = "127.0.0.1";

    // make: the broker over UDP, receiving on `port` on all local interfaces and sending to
    // `ip`, port 49000. Opens no socket and sends nothing: the sockets are made at first use.
    XPlaneBroker(int port, std::string ip);
    // The same over a link of the caller's (tests put a scripted simulator here).
    XPlaneBroker(int port, std::string ip, std::unique_ptr<DatagramLink> link);
    ~XPlaneBroker();
    XPlaneBroker(const XPlaneBroker&) = delete;
    XPlaneBroker& operator=(const XPlaneBroker&) = delete;

    const std::string& ip() const noexcept { return ip_; }
    int port() const noexcept { return port_; }

    // data[i][k]: field k (1..8) of data set i (0..125), as last received or as last staged for
    // sending. All 0.0 when made; rows are never replaced, only their elements written.
    DataTable data;

    // The measurement (all 0.0 when made, and again after every flight reset):
    // simulated time data[1][1] as it stood when the latest `update` began.
    float prev_time = 0.0f;
    // simulated time of the first datagram received after the flight reset.
    float prev_time1 = 0.0f;
    // time integral of the deviation from the reference flight.
    float defl_int = 0.0f;
    // the intervals integrated into defl_int, in simulated seconds.
    float time_int = 0.0f;

    // --- Senders ---------------------------------------------------------------------------
    // One "DATA" datagram of set i (0..125) with data[i][1..8] as they stand.
    void send_data_set(int i);
    // One "CHAR" datagram of key c.
    void send_key(char c);
    // One "PAPT" datagram: characters 1..4 of code, n (0..255), flag.
    void send_airport(std::string_view code, int n, bool flag);
    // Key 't'.
    void send_key_t();

    // --- Byte helpers of the wire format (see simulator/datagrams.hpp) ----------------------
    static void put_packet_real(float x, int field, int record, std::span<Byte> packet);
    static float packet_real(int field, int record, std::span<const Byte> packet);
    static float real_from_bytes(Byte b1, Byte b2, Byte b3, Byte b4) noexcept;
    static Byte real_byte(float x, int k) noexcept;
    static Byte record_index_byte(int a, std::span<const Byte> packet);

    // --- Measurement step and fitness -------------------------------------------------------
    // Receives one datagram, stores it in `data` and, while the current second of the flight
    // lies in 1..300, adds its deviation, weighted by the interval between the two datagrams
    // received before it, to defl_int and that interval to time_int.
    void update();
    // update, then data[1][1]: the simulated time of the datagram just received.
    float sim_time();
    // The fitness of the flight since the last reset, at most 1.0; receives nothing.
    float fitness_ratio() const;
    // data[110][7] > 10.
    bool is_penalized() const;
    float pos_x() const; // data[19][1]
    float pos_y() const; // data[19][2]
    float pos_z() const; // data[19][3]
    float vel_x() const; // data[19][4]
    float vel_y() const; // data[19][5]
    float vel_z() const; // data[19][6]
    float hdef1() const; // data[96][1]

    // --- Check predicates: read `data` as it stands, receive nothing ------------------------
    bool check_predicate_1() const;
    bool check_predicate_2() const;
    bool check_predicate_3() const;
    bool check_predicate_4() const;
    bool check_predicate_5() const;
    bool check_predicate_6() const;
    bool check_predicate_7() const;
    bool check_predicate_8() const;
    bool check_predicate_9() const;
    bool check_predicate_10() const;
    bool check_predicate_11() const;
    bool check_predicate_12() const;
    bool check_predicate_13() const;
    bool check_predicate_14() const;
    bool check_predicate_15() const;
    bool check_predicate_16() const;
    bool check_predicate_17() const;
    bool check_predicate_18() const;
    bool check_predicate_19() const;
    bool check_predicate_20() const;
    bool check_predicate_21() const;
    bool check_predicate_22() const;
    bool check_predicate_23() const;
    // Check predicate i (1..23); any other i is a failure.
    bool check_predicate(int i) const;
    // The number of check predicates that disagree with row p of the check table (0.0 .. 23.0);
    // 0.0 when p lies outside the table's rows. The check table is first used only for p >= 1.
    float check_mismatch(int p);
    float frequency() const; // data[94][1]
    float data_11_5() const;
    float data_7_3() const;
    float data_23_1() const;
    // data[104][4] / 30, divided in double precision and rounded to single: the value that
    // action 23 writes into data[7][3] and that check predicate 22 compares with it.
    float data_104_4_by_30() const;
    // check_predicate_11 and check_predicate_18 under the names of what they test.
    bool data_12_2_on() const;
    bool data_12_1_on() const;

    // The reference tables the measurement uses: the shared ones (reference_route and
    // check_table, read at first use) unless a test supplies its own. A null pointer restores
    // the shared table. The tables must outlive the broker's use of them.
    void use_reference_tables(const ReferenceRoute* route, const CheckTable* checks) noexcept;

    // --- Actions and flight reset (defined with the flight task) ----------------------------
    void action_1();
    void action_2();
    void action_3();
    void action_4();
    void action_5();
    void action_6();
    void action_7();
    void action_8();
    void action_9();
    void action_10();
    void action_11();
    void action_12();
    void action_13();
    void action_14();
    void action_15();
    void action_16();
    void action_17();
    void action_20();
    void action_21();
    void action_22();
    void action_23();
    void action_24();
    // Presses keys until data[94][1] shows f times 100.
    void tune_frequency(float f);
    // Staged writes of sets 23, 11 and 12 (actions 12..19).
    void send_set_23(float v);
    void send_set_11(float v);
    void send_set_12(bool b);
    void send_set_12_true();
    void send_set_12_false();
    // data[7][3] := x; sends and receives nothing.
    void set_data_7_3(float x);
    // Stages set 59 (183, 183) and sends it.
    void preset_data_59();
    // Places the aircraft at the starting airport and restarts the measurement.
    void reset_flight();
    // Key "q", a receive, key "q".
    void send_q_twice();

    // --- Input predicates (defined with the flight task): each first calls update ----------
    float speed() const;     // data[2][2]
    float data_18_3() const; // data[18][3]
    float data_18_4() const; // data[18][4]
    float data_99_3() const; // data[99][3]
    bool predicate_1();
    bool predicate_2();
    bool predicate_3();
    bool predicate_4();
    bool predicate_5();
    bool predicate_6();
    bool predicate_7();

private:
    // The receive step: waits for the next datagram from the simulator and stores its slots.
    void receive();
    const ReferenceRoute& route();
    const CheckTable& checks();

    std::string ip_;
    int port_;
    std::unique_ptr<DatagramLink> link_;
    // The receive buffer: the latest datagram from byte 0, zeros after its end.
    std::array<Byte, max_received_datagram_size> packet_{};
    const ReferenceRoute* route_ = nullptr;
    const CheckTable* checks_ = nullptr;
};

// The one broker of the run, made at its first use with port 48999 and "127.0.0.1" over UDP,
// and kept until the program ends.
XPlaneBroker& broker();

// Tests: puts replacement in the place of the shared broker (for instance one over a scripted
// simulator) and returns the one that was there, if it had been made. A null replacement makes
// the next use of broker() make the UDP broker again.
std::unique_ptr<XPlaneBroker> exchange_shared_broker(std::unique_ptr<XPlaneBroker> replacement);

} // namespace velmora
