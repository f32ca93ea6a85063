// Diagnostics (warning and fatal reports) and the text forms of integers, reals and truth values.
#ifndef CORE_KVT_H
#define CORE_KVT_H

#include <string>

// Writes the message and one line feed to standard output; evaluation goes on.
void KVT_warn(const std::string& s);

// Writes the message and one line feed to standard output, makes sure that all
// output so far has reached it, then ends the process through abort.
[[noreturn]] void KVT_fail(const std::string& s);

// True exactly for 0 and every positive integer.
inline bool KVT_is_Nat(int i) { return i >= 0; }

std::string KVT_int_to_string(int f);
std::string KVT_double_to_string(double f);
std::string KVT_bool_to_string(bool b);

// The integer member of the text-form family; lists, records and texts add theirs.
inline std::string KVT_to_string(int f) { return KVT_int_to_string(f); }

#endif
