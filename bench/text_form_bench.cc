// Text form benchmarks: lists of integers, reals and ledger records printed by the runtime, against loops
// that append the same text by hand.
#include <benchmark/benchmark.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "core/KVT_typs.h"
#include "ratio_table.h"

namespace {

std::uint64_t mix(std::uint64_t x)
{
    x += 0x9E3779B97F4A7C15U;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9U;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBU;
    return x ^ (x >> 31);
}

// Integers of every length from 1 to 10 digits, either sign.
std::vector<int> ints(int n)
{
    std::vector<int> v;
    v.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const std::uint64_t h = mix(static_cast<std::uint64_t>(i));
        const int digits = 1 + static_cast<int>(h % 10);
        auto x = static_cast<long long>((h >> 8) % 2147483647);
        for (int d = digits; d < 10; ++d) {
            x /= 10;
        }
        v.push_back(static_cast<int>((h >> 63) != 0 ? -x : x));
    }
    return v;
}

// Reals from 1e-7 to 1e8, both notations and either sign.
std::vector<double> reals(int n)
{
    std::vector<double> v;
    v.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const std::uint64_t h = mix(static_cast<std::uint64_t>(i));
        double x = 1.0 + static_cast<double>(h % 1000000007) / 1000000007.0;
        for (int e = static_cast<int>((h >> 32) % 16); e > 0; --e) {
            x *= 10.0;
        }
        x *= 1e-7;
        v.push_back((h >> 63) != 0 ? -x : x);
    }
    return v;
}

const char* KVT_mk_Entry_fun() { return "mk_Transaction"; }
typedef KVTProduct3<int, KVT_string, int, KVT_mk_Entry_fun> Entry;

struct EntryFields {
    int date;
    std::string description;
    int balance;
};

const char* const descriptions[] = {"payment", "demand", "deposit", "interest", "standing order", "refund"};

std::vector<EntryFields> entries(int n)
{
    std::vector<EntryFields> v;
    v.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        const std::uint64_t h = mix(static_cast<std::uint64_t>(i));
        v.push_back({n - i, descriptions[h % 6], static_cast<int>((h >> 16) % 200000) - 100000});
    }
    return v;
}

template <class T>
KVTList<T> list_of(const std::vector<T>& v)
{
    KVTList<T> l;
    for (auto x = v.rbegin(); x != v.rend(); ++x) {
        l = KVTList<T>(*x, l);
    }
    return l;
}

void append_int(std::string& out, int x)
{
    char buf[16];
    const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, x);
    out.append(buf, static_cast<std::size_t>(r.ptr - buf));
}

// The form of a list, by the runtime from `l`, or by a loop appending into one
// string "<.", each element of `v` (the same values) by `append`, commas
// between them, and ".>".
struct Runtime {};
struct Loop {};

template <class Kind, class T, class E, class Append>
void form(benchmark::State& state, const KVTList<T>& l, const std::vector<E>& v, Append append)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string s;
        if constexpr (std::is_same<Kind, Runtime>::value) {
            s = KVT_to_string(l);
        } else {
            s += "<.";
            for (std::size_t i = 0; i < v.size(); ++i) {
                if (i != 0) {
                    s += ',';
                }
                append(s, v[i]);
            }
            s += ".>";
        }
        bytes = s.size();
        benchmark::DoNotOptimize(s.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bytes));
}

// A list of n ints, against to_chars.
template <class Kind>
void ints(benchmark::State& state)
{
    const std::vector<int> v = ints(static_cast<int>(state.range(0)));
    form<Kind>(state, list_of(v), v, append_int);
}

// A list of n reals, against snprintf("%#G").
template <class Kind>
void reals(benchmark::State& state)
{
    const std::vector<double> v = reals(static_cast<int>(state.range(0)));
    form<Kind>(state, list_of(v), v, [](std::string& s, double x) {
        char buf[32];
        const int k = std::snprintf(buf, sizeof buf, "%#G", x);
        s.append(buf, static_cast<std::size_t>(k));
    });
}

// A list of n ledger records, against a hand-written loop appending the same
// text from the fields.
template <class Kind>
void records(benchmark::State& state)
{
    const std::vector<EntryFields> v = entries(static_cast<int>(state.range(0)));
    std::vector<Entry> records;
    records.reserve(v.size());
    for (const EntryFields& e : v) {
        records.emplace_back(e.date, KVT_string(e.description), e.balance);
    }
    form<Kind>(state, list_of(records), v, [](std::string& s, const EntryFields& e) {
        s += "mk_Transaction(";
        append_int(s, e.date);
        s += ",\"";
        s += e.description;
        s += "\",";
        append_int(s, e.balance);
        s += ')';
    });
}

BENCHMARK_TEMPLATE(ints, Runtime)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(ints, Loop)->Arg(1000000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(reals, Runtime)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(reals, Loop)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(records, Runtime)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(records, Loop)->Arg(100000)->Unit(benchmark::kMillisecond);

bench::RatioTable ratio_table()
{
    return {
        "Ratio of time, runtime's text form / loop appending the same text (goals: ints <= 1.30 against "
        "to_chars, reals <= 0.50 against snprintf(\"%#G\"), records <= 1.50 against a hand-written loop):",
        "list of", 8, "elements", 8, 8, "Runtime", {{"Loop", "/loop"}}};
}

} // namespace

int main(int argc, char** argv) { return bench::ratio_main(argc, argv, ratio_table()); }
