// The seven input predicates the automaton reads about the aircraft. Each receives one datagram
// first, so predicate i of an input vector is tested on a datagram of its own. The comparisons
// are single precision, and a field that is not a number makes every one of them false.

#include "flight/x_plane_broker.hpp"

namespace velmora {

float XPlaneBroker::speed() const {
    return data[2][2];
}

float XPlaneBroker::data_18_3() const {
    return data[18][3];
}

float XPlaneBroker::data_18_4() const {
    return data[18][4];
}

float XPlaneBroker::data_99_3() const {
    return data[99][3];
}

bool XPlaneBroker::predicate_1() {
    update();
    return speed() >= 5.0f;
}

bool XPlaneBroker::predicate_2() {
    update();
    return speed() > 70.0f;
}

bool XPlaneBroker::predicate_3() {
    update();
    return speed() > 100.0f;
}

bool XPlaneBroker::predicate_4() {
    update();
    return data_18_4() >= 1.0f;
}

bool XPlaneBroker::predicate_5() {
    update();
    return data_18_4() < 15.0f;
}

bool XPlaneBroker::predicate_6() {
    update();
    return data_18_3() > 660.0f;
}

bool XPlaneBroker::predicate_7() {
    update();
    return data_99_3() < 0.6f;
}

} // namespace velmora
