/*
 * Turns number files into the three tables of the reference flight: the route, the expected check
 * outcomes and the best fitnesses. Each path reader opens a ReferenceFile and passes it to the
 * reader of the same name, which takes the numbers strictly in file order. The accessors at the
 * end keep one table apiece in a local static and fill it through shared_table.
 */
#include "flight/reference_files.hpp"

#include "support/failure.hpp"

#include <optional>
#include <string>

namespace velmora {

void PlanePosition::reset() {
    values_counted = 0;
    pos = Vector{};
    vel = Vector{};
}

void PlanePosition::read_position(ReferenceFile& file) {
    pos.x = file.read_real();
    pos.y = file.read_real();
    pos.z = file.read_real();
    vel.x = file.read_real();
    vel.y = file.read_real();
    vel.z = file.read_real();
    values_counted = file.read_integer();
}

CheckTable::CheckTable(int rows, int columns)
    : rows_(rows), columns_(columns),
      cells_(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns), 0) {}

// offset calls this once a bound is broken, so a good row means the column is at fault. With both
// wrong, as in row 301 and column 24, the row alone is reported.
void CheckTable::fail_cell(int row, int column) const {
    if (row < 1 || row > rows_) {
        fail_out_of_bounds("Check table row", row, 1, rows_);
    }
    fail_out_of_bounds("Check table column", column, 1, columns_);
}

ReferenceRoute read_reference_route(ReferenceFile& file) {
    ReferenceRoute route(1, reference_seconds);
    for (int k = 1; k <= reference_seconds; ++k) {
        route[k] = PlanePosition();
        // A second takes seven numbers, so second k starts at number 7 * (k - 1) + 1 of the route:
        // second 3 at number 15.
        route[k].read_position(file);
    }
    return route;
}

ReferenceRoute read_reference_route(const std::string& path) {
    ReferenceFile file(path);
    return read_reference_route(file);
}

CheckTable read_check_table(ReferenceFile& file) {
    CheckTable table(reference_seconds, check_columns);
    for (int p = 1; p <= reference_seconds; ++p) {
        for (int i = 1; i <= check_columns; ++i) {
            table.put(file.read_integer(), p, i);
        }
    }
    return table;
}

CheckTable read_check_table(const std::string& path) {
    ReferenceFile file(path);
    return read_check_table(file);
}

Array<float> read_best_fit(ReferenceFile& file) {
    Array<float> table(1, reference_seconds, 0.0f);
    for (int s = 1; s <= reference_seconds; ++s) {
        table[s] = file.read_real();
    }
    return table;
}

Array<float> read_best_fit(const std::string& path) {
    ReferenceFile file(path);
    return read_best_fit(file);
}

namespace {

// A table read at its first successful use and kept until the program ends.
template <class Table, class Read>
const Table& shared_table(std::optional<Table>& slot, const char* name, Read read) {
    // The read finishes before emplace builds the table, so a read that throws leaves the slot
    // empty.
    if (!slot) {
        slot.emplace(read(std::string(name)));
    }
    return *slot;
}

} // namespace

const ReferenceRoute& reference_route() {
    static std::optional<ReferenceRoute> table;
    // The lambda picks the path overload; the bare overloaded name could not be deduced as Read.
    return shared_table(table, "route.txt",
                        [](const std::string& path) { return read_reference_route(path); });
}

const CheckTable& check_table() {
    static std::optional<CheckTable> table;
    return shared_table(table, "chk.txt",
                        [](const std::string& path) { return read_check_table(path); });
}

const Array<float>& best_fit() {
    static std::optional<Array<float>> table;
    return shared_table(table, "best_fit.txt",
                        [](const std::string& path) { return read_best_fit(path); });
}

} // namespace velmora
