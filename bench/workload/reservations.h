// The reservations module on the runtime: free seats per flight, bookings per passenger, waitlists.
#ifndef BENCH_WORKLOAD_RESERVATIONS_H
#define BENCH_WORKLOAD_RESERVATIONS_H

#include <cstdint>
#include <string>

#include "core/KVT_typs.h"

const char* KVT_mk_Booking_fun();
const char* KVT_mk_Seat_fun();
const char* KVT_mk_Reservations_fun();

// A booking: the flight, the seat, the step of the script that made it.
typedef KVTProduct3<int, int, int, KVT_mk_Booking_fun> Booking;
// A seat of a flight: the flight and the seat's number.
typedef KVTProduct2<int, int, KVT_mk_Seat_fun> Seat;
// The free seats of every flight.
typedef KVTMap<int, KVTSet<int>> FreeSeats;
// The bookings of every passenger who holds one.
typedef KVTMap<KVT_string, KVTSet<Booking>> Bookings;
// The passengers waiting for a seat on each flight, first come first.
typedef KVTMap<int, KVTList<KVT_string>> Waitlists;
// The whole state, which is saved in its text form and read back.
typedef KVTProduct3<FreeSeats, Bookings, Waitlists, KVT_mk_Reservations_fun> Reservations;

// Every flight 1 to `flights` with its seats 1 to `seats` free, no booking,
// nobody waiting.
Reservations open_flights(int flights, int seats);

// What a booking came to.
enum class Outcome { seat_asked, other_seat, waitlisted, already_waiting };

// `passenger` books `seat` on `flight`, or the lowest free seat when that one
// is taken; on a full flight they join its waitlist, unless they are on it.
Outcome book(Reservations& r, const KVT_string& passenger, int flight, int seat, int step);

// `passenger` gives up the booking that `pick` selects (see cancel_rank); the
// seat goes to the first passenger waiting for the flight, if any. False when
// the passenger holds no booking.
bool cancel(Reservations& r, const KVT_string& passenger, std::uint32_t pick, int step);

// Whether `seat` on `flight` is free, and whether `passenger` holds a seat on it.
bool is_free(const Reservations& r, int flight, int seat);
bool holds_seat_on(const Reservations& r, const KVT_string& passenger, int flight);

// The invariants: every seat of every flight is either free or booked by
// exactly one booking, free seats are seats of the flight, and nobody waits
// for a flight with a free seat.
bool invariants_hold(const Reservations& r, int seats);

// The script's output at size k (see bench/workload/script.h), the same as
// the standard library twin's, byte for byte.
std::string run_reservations(int k);

#endif
