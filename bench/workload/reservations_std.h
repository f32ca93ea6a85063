// The reservations module's twin on the standard library alone: the same state, operations and output.
#ifndef BENCH_WORKLOAD_RESERVATIONS_STD_H
#define BENCH_WORKLOAD_RESERVATIONS_STD_H

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// What the runtime's module does (bench/workload/reservations.h), written as
// one would with the standard containers: hashed maps and sets, vectors and
// deques, its own text form of the state (the runtime's notation, so that the
// saved sizes agree) and its own parser for it. Plain values: copying a State
// copies everything.
namespace plain {

struct Booking {
    int flight;
    int seat;
    int step;
    bool operator==(const Booking& o) const { return flight == o.flight && seat == o.seat && step == o.step; }
};

struct State {
    std::unordered_map<int, std::unordered_set<int>> free;
    std::unordered_map<std::string, std::vector<Booking>> bookings;
    std::unordered_map<int, std::deque<std::string>> waiting;
    bool operator==(const State& o) const
    {
        return free == o.free && bookings == o.bookings && waiting == o.waiting;
    }
};

State open_flights(int flights, int seats);

enum class Outcome { seat_asked, other_seat, waitlisted, already_waiting };

Outcome book(State& r, const std::string& passenger, int flight, int seat, int step);
bool cancel(State& r, const std::string& passenger, std::uint32_t pick, int step);
bool is_free(const State& r, int flight, int seat);
bool holds_seat_on(const State& r, const std::string& passenger, int flight);
bool invariants_hold(const State& r, int seats);

// The state in the runtime's notation, and back; false when `text` is not one.
std::string to_text(const State& r);
bool from_text(const std::string& text, State& r);

// The script's output at size k, the same as run_reservations(k)'s.
std::string run_reservations(int k);

} // namespace plain

#endif
