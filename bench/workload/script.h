// The reservations workload's script: its sizes, the operations drawn from a fixed-seed generator, the
// digest.
#ifndef BENCH_WORKLOAD_SCRIPT_H
#define BENCH_WORKLOAD_SCRIPT_H

#include <cstdint>
#include <string>

// Both twins of the workload (the runtime's and the standard library's) run
// the same script: this header is plain standard C++, so that neither twin
// measures the other's code.
namespace workload {

// The shape of one run at size k: flights of `seats` seats each, passengers
// named P0, P1, ..., and the operations, with a report every `report_every`
// of them and the state saved and read back every `save_every`. Everything
// grows with k, so that a run's work grows about linearly with k: ten
// reports and two saves, each looking at the whole state.
struct Size {
    int flights;
    int seats;
    int passengers;
    int operations;
    int report_every;
    int save_every;
};

inline Size size_of(int k) { return {40 * k, 40, 300 * k, 5000 * k, 500 * k, 2500 * k}; }

enum class Kind { book, cancel, query };

// One operation: `passenger` books a seat on `flight`, asking for `seat`
// (1 to seats); or cancels one of their bookings, the one that `pick`
// selects; or asks whether `seat` on `flight` is free and whether they hold
// a seat on it.
struct Operation {
    Kind kind;
    int passenger;
    int flight;
    int seat;
    std::uint32_t pick;
};

// A 64-bit linear congruential generator with a fixed seed; each draw is
// the high 32 bits of the next state.
class Lcg {
public:
    std::uint32_t next()
    {
        state_ = state_ * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(state_ >> 32);
    }

private:
    std::uint64_t state_ = 20260101;
};

// The next operation of the script: 60 % bookings, 20 % cancellations, 20 % queries.
inline Operation next_operation(Lcg& g, const Size& z)
{
    Operation o{};
    const std::uint32_t r = g.next() % 100;
    o.kind = r < 60 ? Kind::book : r < 80 ? Kind::cancel : Kind::query;
    o.passenger = static_cast<int>(g.next() % static_cast<std::uint32_t>(z.passengers));
    o.flight = 1 + static_cast<int>(g.next() % static_cast<std::uint32_t>(z.flights));
    o.seat = 1 + static_cast<int>(g.next() % static_cast<std::uint32_t>(z.seats));
    o.pick = g.next();
    return o;
}

inline std::string passenger_name(int p) { return "P" + std::to_string(p); }

// The state's digest is the sum of one mixed code per item (a free seat, a
// booking, a place on a waitlist), so it does not depend on the order in
// which a container enumerates its items.
inline std::uint64_t mix(std::uint64_t a, std::uint64_t b)
{
    std::uint64_t h = (a ^ (b + 0x9e3779b97f4a7c15ULL + (a << 6) + (a >> 2))) * 0xff51afd7ed558ccdULL;
    return h ^ (h >> 29);
}

inline std::uint64_t text_code(const std::string& s)
{
    std::uint64_t h = 1469598103934665603ULL;
    for (const char c : s) {
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    return h;
}

inline std::uint64_t free_seat_code(int flight, int seat) { return mix(mix(1, flight), seat); }

inline std::uint64_t booking_code(const std::string& passenger, int flight, int seat, int step)
{
    return mix(mix(mix(mix(2, text_code(passenger)), flight), seat), step);
}

inline std::uint64_t waiting_code(int flight, int place, const std::string& passenger)
{
    return mix(mix(mix(3, flight), place), text_code(passenger));
}

// The rank by which a cancellation picks one of a passenger's bookings: the
// booking with the least (rank, flight, seat) goes, whatever the order in
// which the bookings are enumerated.
inline std::uint64_t cancel_rank(int flight, int seat, std::uint32_t pick)
{
    return mix(mix(pick, flight), seat);
}

} // namespace workload

#endif
