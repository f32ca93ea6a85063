// The reservations module on the runtime, and its script's run (see bench/workload/script.h).
#include "bench/workload/reservations.h"

#include <cstdint>
#include <sstream>
#include <string>
#include <tuple>

#include "bench/workload/script.h"

// Plays a scripted seat-reservation workload on the runtime's maps, sets and lists and returns a
// text log of it. One Reservations value holds the whole state: free seats by flight, bookings by
// passenger and waiting lists by flight. open_flights has to build it first, because the later
// operations expect each flight to have its entries. run_reservations then draws operations one at
// a time and hands them to book, cancel or the two queries, and every new booking goes through
// take_seat. At intervals the state is counted, checked against its invariants and round-tripped
// through its text form.
const char* KVT_mk_Booking_fun() { return "mk_Booking"; }
const char* KVT_mk_Seat_fun() { return "mk_Seat"; }
const char* KVT_mk_Reservations_fun() { return "mk_Reservations"; }

namespace {

FreeSeats& free_seats(Reservations& r) { return r.KVT_f1; }
const FreeSeats& free_seats(const Reservations& r) { return r.KVT_f1; }
Bookings& bookings(Reservations& r) { return r.KVT_f2; }
const Bookings& bookings(const Reservations& r) { return r.KVT_f2; }
Waitlists& waitlists(Reservations& r) { return r.KVT_f3; }
const Waitlists& waitlists(const Reservations& r) { return r.KVT_f3; }

// The lowest seat of a set that is not empty.
int lowest(const KVTSet<int>& s)
{
    int low = *s.begin();
    // Scans the whole set, so the result does not depend on iteration order: 7, 3, 5 gives 7, then
    // 3, then 3.
    for (const int x : s) {
        low = x < low ? x : low;
    }
    return low;
}

// Moves one seat from the flight's free set to the passenger's bookings, so the two stay disjoint.
// The flight must already have an entry.
void take_seat(Reservations& r, const KVT_string& passenger, int flight, int seat, int step)
{
    free_seats(r).at(flight).erase(seat);
    Bookings& b = bookings(r);
    // The entry is created only here, right before a booking goes in, so no passenger is left with
    // an empty set; cancel relies on that.
    if (!b.contains(passenger)) {
        b.put(passenger, KVTSet<Booking>());
    }
    b.at(passenger).insert(Booking(flight, seat, step));
}

} // namespace

// Numbers flights and seats from 1. With 2 flights of 3 seats, flights 1 and 2 each start with {1,
// 2, 3} free and an empty waiting list, and there are no bookings.
Reservations open_flights(int flights, int seats)
{
    KVTSet<int> all;
    for (int s = 1; s <= seats; ++s) {
        all.insert(s);
    }
    Reservations r;
    for (int f = 1; f <= flights; ++f) {
        free_seats(r).put(f, all);
        waitlists(r).put(f, KVTList<KVT_string>());
    }
    return r;
}

// Tries the seat asked for, then the lowest free one, then the waiting list. With {2, 5} free,
// asking for 5 gets 5, while asking for 4 gets 2. Seats the passenger already holds on the flight
// are not considered.
Outcome book(Reservations& r, const KVT_string& passenger, int flight, int seat, int step)
{
    const KVTSet<int>& free = free_seats(r)[flight];
    if (free.contains(seat)) {
        take_seat(r, passenger, flight, seat, step);
        return Outcome::seat_asked;
    }
    if (!free.empty()) {
        take_seat(r, passenger, flight, lowest(free), step);
        return Outcome::other_seat;
    }
    // Reached only when the flight has no free seat, which keeps the rule that nobody waits while
    // one is free.
    KVTList<KVT_string>& waiting = waitlists(r).at(flight);
    if (isin(passenger, waiting)) {
        return Outcome::already_waiting;
    }
    // Joins at the end, while cancel serves from the head, so passengers are seated in the order
    // they came.
    waiting = waiting + KVTList<KVT_string>(passenger, KVTList<KVT_string>());
    return Outcome::waitlisted;
}

// Gives up one booking of the passenger, chosen by pick, and passes the seat to the first one
// waiting for that flight. Returns false, with nothing changed, if the passenger has no bookings.
bool cancel(Reservations& r, const KVT_string& passenger, std::uint32_t pick, int step)
{
    Bookings& all = bookings(r);
    if (!all.contains(passenger)) {
        return false;
    }
    KVTSet<Booking>& mine = all.at(passenger);
    const Booking* gone = nullptr;
    std::tuple<std::uint64_t, int, int> least;
    for (const Booking& b : mine) {
        // Flight and seat break ties in rank, so the choice does not depend on the set's iteration
        // order.
        const std::tuple<std::uint64_t, int, int> key(
            workload::cancel_rank(b.KVT_f1, b.KVT_f2, pick), b.KVT_f1, b.KVT_f2);
        if (gone == nullptr || key < least) {
            gone = &b;
            least = key;
        }
    }
    // Copied out first, because gone points into the set that the erase below changes.
    const int flight = gone->KVT_f1;
    const int seat = gone->KVT_f2;
    mine.erase(*gone);
    // Dropping the empty set keeps the entry count equal to the number of passengers with
    // bookings, as report prints it. The reference mine must not be used after this.
    if (mine.empty()) {
        all.erase(passenger);
    }
    free_seats(r).at(flight).insert(seat);
    KVTList<KVT_string>& waiting = waitlists(r).at(flight);
    if (!waiting.empty()) {
        const KVT_string next = hd(waiting);
        waiting = tl_n(waiting, 1);
        // Takes the seat straight back out of the free set. The next in line may be the passenger
        // who just cancelled, whose entry take_seat then creates anew.
        take_seat(r, next, flight, seat, step);
    }
    return true;
}

bool is_free(const Reservations& r, int flight, int seat) { return free_seats(r)[flight].contains(seat); }

bool holds_seat_on(const Reservations& r, const KVT_string& passenger, int flight)
{
    // Uses find because a passenger without bookings has no entry; the answer is then false.
    const auto mine = bookings(r).find(passenger);
    return mine != bookings(r).end()
        && exists([flight](const Booking& b) { return b.KVT_f1 == flight; }, mine->second);
}

bool invariants_hold(const Reservations& r, int seats)
{
    const FreeSeats& free = free_seats(r);
    // Free seats are seats of the flight, and nobody waits while one is free.
    const bool free_ok = alls(
        [&](int f) {
            return alls([seats](int s) { return s >= 1 && s <= seats; }, free[f])
                && (free[f].empty() || waitlists(r)[f].empty());
        },
        dom(free));
    // No booked seat is free, and no seat is booked twice.
    KVTSet<Seat> booked;
    int count = 0;
    const bool booked_ok = alls(
        [&](const KVT_string& p) {
            return alls(
                [&](const Booking& b) {
                    // A seat booked twice enters the set once but is counted twice, so the set's
                    // size falls below count.
                    booked.insert(Seat(b.KVT_f1, b.KVT_f2));
                    ++count;
                    return free.contains(b.KVT_f1) && !free[b.KVT_f1].contains(b.KVT_f2);
                },
                bookings(r)[p]);
        },
        dom(bookings(r)));
    // Then every seat is free or booked.
    int free_count = 0;
    for (const auto& f : free) {
        free_count += card(f.second);
    }
    // The totals must add up: 2 flights of 3 seats with 4 free need exactly 2 booked.
    return free_ok && booked_ok && card(booked) == count
        && free_count + count == seats * static_cast<int>(free.size());
}

namespace {

struct Tally {
    // Indexed by the value of Outcome; report prints slots 0 to 3 as asked, other, waitlisted and
    // already waiting, so the enum must keep that order.
    int outcomes[4] = {0, 0, 0, 0};
    int cancelled = 0;
    int cancel_asked = 0;
    int queries = 0;
    int free_answers = 0;
    int held_answers = 0;
};

std::string number(int n) { return KVT_to_string(n); }

// Adds up one code per free seat, booking and waiting passenger. A sum ignores the order in which
// maps and sets are walked, and unsigned overflow simply wraps.
std::uint64_t digest(const Reservations& r)
{
    std::uint64_t d = 0;
    for (const auto& f : free_seats(r)) {
        for (const int s : f.second) {
            d += workload::free_seat_code(f.first, s);
        }
    }
    for (const auto& p : bookings(r)) {
        for (const Booking& b : p.second) {
            d += workload::booking_code(p.first.KVT_f1, b.KVT_f1, b.KVT_f2, b.KVT_f3);
        }
    }
    for (const auto& w : waitlists(r)) {
        int place = 1;
        for (const KVT_string& p : w.second) {
            // The place, from 1, goes into the code because order matters in a waiting list.
            d += workload::waiting_code(w.first, place++, p.KVT_f1);
        }
    }
    return d;
}

// Booked, free and waiting are counted afresh from the state, whereas the figures from the tally
// accumulate since the first step.
void report(std::string& out, int step, const Reservations& r, const Tally& t, int seats)
{
    int booked = 0;
    for (const auto& p : bookings(r)) {
        booked += card(p.second);
    }
    int free = 0;
    for (const auto& f : free_seats(r)) {
        free += card(f.second);
    }
    int waiting = 0;
    for (const auto& w : waitlists(r)) {
        waiting += len(w.second);
    }
    out += "after " + number(step) + " operations: " + number(booked) + " booked, " + number(free) + " free, "
        + number(waiting) + " waiting, " + number(static_cast<int>(bookings(r).size()))
        + " passengers; asked " + number(t.outcomes[0]) + ", other " + number(t.outcomes[1]) + ", waitlisted "
        + number(t.outcomes[2]) + ", already waiting " + number(t.outcomes[3]) + "; cancelled "
        + number(t.cancelled) + " of " + number(t.cancel_asked) + "; queries " + number(t.free_answers)
        + " free, " + number(t.held_answers) + " held of " + number(t.queries) + "; invariants "
        + (invariants_hold(r, seats) ? "hold" : "BROKEN") + "\n";
}

// Saves the state with `<<`, reads it back and checks that it is the same.
void save(std::string& out, const Reservations& r)
{
    std::ostringstream saved;
    saved << r;
    const std::string text = saved.str();
    Reservations back;
    const bool read = KVT_from_string(text, back);
    // Equality is tested only after a successful read, and the value read back must also print to
    // the identical text.
    const bool same = read && back == r && KVT_to_string(back) == text;
    out += "saved " + number(static_cast<int>(text.size())) + " bytes, read back "
        + (same        ? "equal"
                : read ? "DIFFERENT"
                       : "FAILED")
        + ", digest " + std::to_string(digest(r)) + "\n";
}

void summary(std::string& out, const Reservations& r)
{
    // Shows at most the first five flights and stops early if there are fewer.
    for (int f = 1; f <= 5 && free_seats(r).contains(f); ++f) {
        const KVTSet<int>& free = free_seats(r)[f];
        out += "flight " + number(f) + ": " + number(card(free)) + " free";
        if (!free.empty()) {
            out += ", lowest " + number(lowest(free));
        }
        out += ", waiting " + KVT_to_string(waitlists(r)[f]) + "\n";
    }
    const KVT_string* most = nullptr;
    int most_count = 0;
    for (const auto& p : bookings(r)) {
        const int c = card(p.second);
        // On equal counts the smaller name wins, so the line printed does not depend on map order.
        if (most == nullptr || c > most_count || (c == most_count && p.first < *most)) {
            most = &p.first;
            most_count = c;
        }
    }
    if (most != nullptr) {
        out += "most bookings: " + KVT_to_string(*most) + " with " + number(most_count) + "\n";
    }
}

} // namespace

std::string run_reservations(int k)
{
    const workload::Size z = workload::size_of(k);
    Reservations r = open_flights(z.flights, z.seats);
    workload::Lcg g;
    Tally t;
    std::string out;
    out += "reservations: " + number(z.flights) + " flights of " + number(z.seats) + " seats, "
        + number(z.passengers) + " passengers, " + number(z.operations) + " operations\n";
    for (int step = 1; step <= z.operations; ++step) {
        const workload::Operation o = workload::next_operation(g, z);
        const KVT_string passenger(workload::passenger_name(o.passenger));
        switch (o.kind) {
        case workload::Kind::book:
            ++t.outcomes[static_cast<int>(book(r, passenger, o.flight, o.seat, step))];
            break;
        case workload::Kind::cancel:
            ++t.cancel_asked;
            t.cancelled += cancel(r, passenger, o.pick, step) ? 1 : 0;
            break;
        case workload::Kind::query:
            ++t.queries;
            t.free_answers += is_free(r, o.flight, o.seat) ? 1 : 0;
            t.held_answers += holds_seat_on(r, passenger, o.flight) ? 1 : 0;
            break;
        }
        if (step % z.report_every == 0) {
            report(out, step, r, t, z.seats);
        }
        // The last step always saves, and only once even when it is also a multiple of save_every.
        if (step % z.save_every == 0 || step == z.operations) {
            save(out, r);
        }
    }
    summary(out, r);
    return out;
}
