// The reservations twin on the standard library: operations, invariants, text form, parser and script run.
#include "bench/workload/reservations_std.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <tuple>

#include "bench/workload/script.h"

namespace plain {
namespace {

// The set has no order, so this scans all of it. `s` must not be empty: min_element would then
// return end(), which cannot be dereferenced. Both callers, book and summary, test for that first.
int lowest(const std::unordered_set<int>& s) { return *std::min_element(s.begin(), s.end()); }

// Moves a seat from the free set to the passenger's bookings in one place, for book and cancel
// alike, so that a seat is not left in both. The [] on bookings creates the entry for a passenger
// who held nothing; at() throws std::out_of_range for an unknown flight.
void take_seat(State& r, const std::string& passenger, int flight, int seat, int step)
{
    r.free.at(flight).erase(seat);
    r.bookings[passenger].push_back({flight, seat, step});
}

} // namespace

State open_flights(int flights, int seats)
{
    std::unordered_set<int> all;
    for (int s = 1; s <= seats; ++s) {
        all.insert(s);
    }
    State r;
    for (int f = 1; f <= flights; ++f) {
        r.free.emplace(f, all);
        // An empty queue is stored for every flight because book and cancel look it up with at(),
        // which throws when the key is absent.
        r.waiting.emplace(f, std::deque<std::string>());
    }
    return r;
}

Outcome book(State& r, const std::string& passenger, int flight, int seat, int step)
{
    // A reference to the live set, not a copy: take_seat erases from this same set. In the call
    // below, lowest(free) is evaluated before take_seat runs, so it still sees the seat it
    // returns.
    const std::unordered_set<int>& free = r.free.at(flight);
    if (free.count(seat) != 0) {
        take_seat(r, passenger, flight, seat, step);
        return Outcome::seat_asked;
    }
    // With seats 3 and 9 free, asking for the taken seat 7 gives seat 3. A passenger may hold
    // several seats on one flight; nothing here refuses a second one.
    if (!free.empty()) {
        take_seat(r, passenger, flight, lowest(free), step);
        return Outcome::other_seat;
    }
    // Reached only when the flight has no free seat, which keeps the rule that nobody waits for a
    // flight with one. The search below keeps a passenger from queueing twice for the same flight.
    std::deque<std::string>& waiting = r.waiting.at(flight);
    if (std::find(waiting.begin(), waiting.end(), passenger) != waiting.end()) {
        return Outcome::already_waiting;
    }
    waiting.push_back(passenger);
    return Outcome::waitlisted;
}

bool cancel(State& r, const std::string& passenger, std::uint32_t pick, int step)
{
    const auto at = r.bookings.find(passenger);
    if (at == r.bookings.end()) {
        return false;
    }
    std::vector<Booking>& mine = at->second;
    // Flight and seat break ties between equal ranks. Two bookings never share both while the
    // invariants hold, so the choice does not depend on the order of the vector.
    const auto key = [pick](const Booking& b) {
        return std::make_tuple(workload::cancel_rank(b.flight, b.seat, pick), b.flight, b.seat);
    };
    const auto gone = std::min_element(
        mine.begin(), mine.end(), [&key](const Booking& a, const Booking& b) { return key(a) < key(b); });
    // Copied out before the erase, which invalidates `gone`.
    const int flight = gone->flight;
    const int seat = gone->seat;
    mine.erase(gone);
    // An entry left with no bookings would make the next cancel dereference end() of an empty
    // vector, and would count as a passenger in report. The erase destroys the vector behind
    // `mine`, so `mine` must not be used after it.
    if (mine.empty()) {
        r.bookings.erase(at);
    }
    // The seat becomes free first even when somebody waits, and take_seat then removes it again.
    // If seat 12 is given up and P9 is first in the queue, 12 enters the free set, P9 leaves the
    // queue and 12 goes to P9, all before the return.
    r.free.at(flight).insert(seat);
    std::deque<std::string>& waiting = r.waiting.at(flight);
    if (!waiting.empty()) {
        // A copy, because pop_front destroys the string that front() refers to. The passenger who
        // cancels may be the one at the front, and then gets the seat back with the new step.
        const std::string next = waiting.front();
        waiting.pop_front();
        take_seat(r, next, flight, seat, step);
    }
    return true;
}

// An unknown flight throws here, while holds_seat_on simply answers false for one.
bool is_free(const State& r, int flight, int seat) { return r.free.at(flight).count(seat) != 0; }

bool holds_seat_on(const State& r, const std::string& passenger, int flight)
{
    const auto mine = r.bookings.find(passenger);
    return mine != r.bookings.end()
        && std::any_of(mine->second.begin(), mine->second.end(),
            [flight](const Booking& b) { return b.flight == flight; });
}

// Checks the free sets first, then the bookings against them, and last the totals. A seat lost
// from both sides shows up in the sum: with 2 flights of 3 seats, 1 free and 4 booked make 5, not
// 6.
bool invariants_hold(const State& r, int seats)
{
    int free_count = 0;
    for (const auto& [f, free] : r.free) {
        free_count += static_cast<int>(free.size());
        if (!std::all_of(free.begin(), free.end(), [seats](int s) { return s >= 1 && s <= seats; })
            || (!free.empty() && !r.waiting.at(f).empty())) {
            return false;
        }
    }
    std::unordered_set<std::int64_t> booked;
    int count = 0;
    for (const auto& [p, mine] : r.bookings) {
        for (const Booking& b : mine) {
            // Packs flight and seat into one key, the flight in the upper 32 bits: flight 2, seat
            // 5 gives 8589934597. The cast to unsigned keeps a negative seat from spreading its
            // sign bits over the flight.
            booked.insert(static_cast<std::int64_t>(b.flight) << 32 | static_cast<std::uint32_t>(b.seat));
            ++count;
            const auto f = r.free.find(b.flight);
            if (f == r.free.end() || f->second.count(b.seat) != 0) {
                return false;
            }
        }
    }
    // The set drops repeated keys, so a size below `count` means that two bookings share a seat.
    return static_cast<int>(booked.size()) == count
        && free_count + count == seats * static_cast<int>(r.free.size());
}

// One flight with seat 2 free and seat 1 booked by P0 at step 5 reads
// mk_Reservations([1+>{2}],["P0"+>{mk_Booking(1,1,5)}],[1+><..>]). Maps and sets come out in the
// containers' own order, bookings and queues in stored order. read_state expects exactly this
// notation, without spaces, so the two must change together.
std::string to_text(const State& r)
{
    std::string t = "mk_Reservations([";
    const char* between = "";
    for (const auto& [f, free] : r.free) {
        t += between + std::to_string(f) + "+>{";
        const char* comma = "";
        for (const int s : free) {
            t += comma + std::to_string(s);
            comma = ",";
        }
        t += '}';
        between = ",";
    }
    t += "],[";
    between = "";
    for (const auto& [p, mine] : r.bookings) {
        t += between;
        t += '"' + p + "\"+>{";
        const char* comma = "";
        for (const Booking& b : mine) {
            t += comma;
            t += "mk_Booking(" + std::to_string(b.flight) + ',' + std::to_string(b.seat) + ','
                + std::to_string(b.step) + ')';
            comma = ",";
        }
        t += '}';
        between = ",";
    }
    t += "],[";
    between = "";
    for (const auto& [f, waiting] : r.waiting) {
        t += between + std::to_string(f) + "+><.";
        const char* comma = "";
        for (const std::string& p : waiting) {
            t += comma;
            t += '"' + p + '"';
            comma = ",";
        }
        t += ".>";
        between = ",";
    }
    t += "])";
    return t;
}

namespace {

// A parser over the text form: each step either takes what it expects and
// moves on, or fails and leaves the position where it was.
class Parser {
public:
    explicit Parser(const std::string& t) : t_(t) {}

    bool at_end() const { return i_ == t_.size(); }
    // The position only moves past characters that were found, so it never exceeds the size and
    // compare does not throw. Near the end compare sees a shorter piece, which differs from the
    // literal.
    bool take(const char* literal)
    {
        const std::string l(literal);
        if (t_.compare(i_, l.size(), l) != 0) {
            return false;
        }
        i_ += l.size();
        return true;
    }
    bool peek(char c) const { return i_ < t_.size() && t_[i_] == c; }
    bool number(int& v)
    {
        std::size_t j = i_;
        const bool negative = j < t_.size() && t_[j] == '-';
        j += negative ? 1 : 0;
        const std::size_t digits = j;
        long long n = 0;
        // The bound on `n` ends the loop long before a long long could overflow, and what it
        // leaves is too big for the range test below. For 99999999999 the loop stops at
        // 9999999999, and the number is refused.
        while (j < t_.size() && t_[j] >= '0' && t_[j] <= '9' && n <= 1LL << 32) {
            n = n * 10 + (t_[j++] - '0');
        }
        n = negative ? -n : n;
        // No digit at all, as in a lone minus sign, is a failure too. `v` and the position are
        // written only after this test.
        if (j == digits || n < INT32_MIN || n > INT32_MAX) {
            return false;
        }
        v = static_cast<int>(n);
        i_ = j;
        return true;
    }
    bool text(std::string& v)
    {
        if (!peek('"')) {
            return false;
        }
        // There are no escapes: the text ends at the next quote, so names must not contain one.
        const std::size_t close = t_.find('"', i_ + 1);
        if (close == std::string::npos) {
            return false;
        }
        v = t_.substr(i_ + 1, close - i_ - 1);
        i_ = close + 1;
        return true;
    }
    // open, then items separated by "," and the close; `item` reads one.
    template <class Item>
    bool sequence(const char* open, const char* close, char close_first, Item&& item)
    {
        if (!take(open)) {
            return false;
        }
        // An empty sequence is recognised by the first character of its close, before `item` is
        // tried. After a comma an item is required, so "{1,}" fails.
        if (peek(close_first)) {
            return take(close);
        }
        do {
            if (!item()) {
                return false;
            }
        } while (take(","));
        return take(close);
    }

private:
    const std::string& t_;
    std::size_t i_ = 0;
};

// Fills `r` as it reads, so after a failure `r` holds part of a state; from_text therefore passes
// a scratch one.
bool read_state(Parser& in, State& r)
{
    const auto seats = [&]() {
        int f = 0;
        // A flight listed twice is refused, as is a repeated seat in its set below. The number
        // must be read before count looks at `f`.
        if (!in.number(f) || !in.take("+>") || r.free.count(f) != 0) {
            return false;
        }
        std::unordered_set<int>& free = r.free[f];
        return in.sequence("{", "}", '}', [&]() {
            int s = 0;
            return in.number(s) && free.insert(s).second;
        });
    };
    const auto bookings = [&]() {
        std::string p;
        if (!in.text(p) || !in.take("+>") || r.bookings.count(p) != 0) {
            return false;
        }
        std::vector<Booking>& mine = r.bookings[p];
        return in.sequence("{", "}", '}', [&]() {
            Booking b{};
            const bool read = in.take("mk_Booking(") && in.number(b.flight) && in.take(",")
                && in.number(b.seat) && in.take(",") && in.number(b.step) && in.take(")");
            // Only a booking equal in flight, seat and step counts as a repeat. The same seat with
            // another step is accepted here, and invariants_hold reports it.
            if (!read || std::find(mine.begin(), mine.end(), b) != mine.end()) {
                return false;
            }
            mine.push_back(b);
            return true;
        });
    };
    const auto waiting = [&]() {
        int f = 0;
        if (!in.number(f) || !in.take("+>") || r.waiting.count(f) != 0) {
            return false;
        }
        std::deque<std::string>& w = r.waiting[f];
        return in.sequence("<.", ".>", '.', [&]() {
            std::string p;
            if (!in.text(p)) {
                return false;
            }
            // Appending keeps the order of the text, which decides who gets the next seat.
            w.push_back(p);
            return true;
        });
    };
    // The sections are read in the order to_text writes them, and && stops at the first failure.
    // at_end refuses anything after the closing parenthesis.
    return in.take("mk_Reservations(") && in.sequence("[", "]", ']', seats) && in.take(",")
        && in.sequence("[", "]", ']', bookings) && in.take(",") && in.sequence("[", "]", ']', waiting)
        && in.take(")") && in.at_end();
}

} // namespace

bool from_text(const std::string& text, State& r)
{
    Parser in(text);
    // Read into a local state, so that `r` is untouched when the text is refused.
    State read;
    if (!read_state(in, read)) {
        return false;
    }
    r = std::move(read);
    return true;
}

namespace {

struct Tally {
    // Indexed by the value of Outcome, from seat_asked at 0 to already_waiting at 3; report prints
    // them by these positions.
    int outcomes[4] = {0, 0, 0, 0};
    int cancelled = 0;
    int cancel_asked = 0;
    int queries = 0;
    int free_answers = 0;
    int held_answers = 0;
};

std::string number(int n) { return std::to_string(n); }

// Sums one code per item, wrapping modulo 2 to the 64th, so the order of the hashed containers has
// no effect. The place in a queue is part of its code, so the order of waiting passengers does
// count.
std::uint64_t digest(const State& r)
{
    std::uint64_t d = 0;
    for (const auto& [f, free] : r.free) {
        for (const int s : free) {
            d += workload::free_seat_code(f, s);
        }
    }
    for (const auto& [p, mine] : r.bookings) {
        for (const Booking& b : mine) {
            d += workload::booking_code(p, b.flight, b.seat, b.step);
        }
    }
    for (const auto& [f, waiting] : r.waiting) {
        int place = 1;
        for (const std::string& p : waiting) {
            d += workload::waiting_code(f, place++, p);
        }
    }
    return d;
}

void report(std::string& out, int step, const State& r, const Tally& t, int seats)
{
    int booked = 0;
    for (const auto& p : r.bookings) {
        booked += static_cast<int>(p.second.size());
    }
    int free = 0;
    for (const auto& f : r.free) {
        free += static_cast<int>(f.second.size());
    }
    int waiting = 0;
    for (const auto& w : r.waiting) {
        waiting += static_cast<int>(w.second.size());
    }
    out += "after " + number(step) + " operations: " + number(booked) + " booked, " + number(free) + " free, "
        + number(waiting) + " waiting, " + number(static_cast<int>(r.bookings.size())) + " passengers; asked "
        + number(t.outcomes[0]) + ", other " + number(t.outcomes[1]) + ", waitlisted " + number(t.outcomes[2])
        + ", already waiting " + number(t.outcomes[3]) + "; cancelled " + number(t.cancelled) + " of "
        + number(t.cancel_asked) + "; queries " + number(t.free_answers) + " free, " + number(t.held_answers)
        + " held of " + number(t.queries) + "; invariants " + (invariants_hold(r, seats) ? "hold" : "BROKEN")
        + "\n";
}

void save(std::string& out, const State& r)
{
    // A passenger's bookings are written and read back in vector order, which the comparison below
    // needs, since vectors compare position by position.
    const std::string text = to_text(r);
    State back;
    const bool read = from_text(text, back);
    // An unordered container enumerates what it read in an order of its own,
    // so the text printed again has the same size, not the same order.
    const bool same = read && back == r && to_text(back).size() == text.size();
    out += "saved " + number(static_cast<int>(text.size())) + " bytes, read back "
        + (same        ? "equal"
                : read ? "DIFFERENT"
                       : "FAILED")
        + ", digest " + std::to_string(digest(r)) + "\n";
}

void summary(std::string& out, const State& r)
{
    // Stops after flight 5, or earlier at the first number that is not a flight.
    for (int f = 1; f <= 5 && r.free.count(f) != 0; ++f) {
        const std::unordered_set<int>& free = r.free.at(f);
        out += "flight " + number(f) + ": " + number(static_cast<int>(free.size())) + " free";
        if (!free.empty()) {
            out += ", lowest " + number(lowest(free));
        }
        out += ", waiting <.";
        const char* comma = "";
        for (const std::string& p : r.waiting.at(f)) {
            out += comma;
            out += '"' + p + '"';
            comma = ",";
        }
        out += ".>\n";
    }
    const std::string* most = nullptr;
    int most_count = 0;
    for (const auto& [p, mine] : r.bookings) {
        const int c = static_cast<int>(mine.size());
        // Equal counts go to the smaller name, so the result does not depend on the map's order.
        // Names compare as text: P10 comes before P9.
        if (most == nullptr || c > most_count || (c == most_count && p < *most)) {
            most = &p;
            most_count = c;
        }
    }
    if (most != nullptr) {
        out += "most bookings: \"" + *most + "\" with " + number(most_count) + "\n";
    }
}

} // namespace

// At k = 1 this is 5000 operations over 40 flights of 40 seats, with a report every 500 steps and
// a save at 2500 and 5000.
std::string run_reservations(int k)
{
    const workload::Size z = workload::size_of(k);
    State r = open_flights(z.flights, z.seats);
    workload::Lcg g;
    Tally t;
    std::string out;
    out += "reservations: " + number(z.flights) + " flights of " + number(z.seats) + " seats, "
        + number(z.passengers) + " passengers, " + number(z.operations) + " operations\n";
    for (int step = 1; step <= z.operations; ++step) {
        // Takes five draws whatever the kind of operation, so the script does not shift with what
        // an operation turns out to be or do.
        const workload::Operation o = workload::next_operation(g, z);
        const std::string passenger = workload::passenger_name(o.passenger);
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
        // Reports come after the operation of the step, so they include it. With k = 0 both
        // intervals are 0, but the loop body never runs and nothing is divided by them.
        if (step % z.report_every == 0) {
            report(out, step, r, t, z.seats);
        }
        if (step % z.save_every == 0 || step == z.operations) {
            save(out, r);
        }
    }
    summary(out, r);
    return out;
}

} // namespace plain
