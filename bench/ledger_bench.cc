// Ledger benchmarks: the complete date-order check and `add` on accounts of growing length.
#include <benchmark/benchmark.h>

#include <string>

#include "TBOOK1.h"

namespace {

// A date-ordered account of n entries, the newest (date n) first.
Account make_account(int n)
{
    const KVT_string desc(std::string("entry"));
    Account a;
    for (int d = 1; d <= n; ++d) {
        a = Account(mk_Transaction(d, desc, d), a);
    }
    return a;
}

// Every ordered pair of positions, each with two indexed look-ups that walk
// the list: cubic in the length.
void ledger_is_date_ordered(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Account a = make_account(n);
    for (auto _ : state) {
        benchmark::DoNotOptimize(is_date_ordered(a));
    }
    state.SetComplexityN(n);
}

// `add` checks the account twice (its own check and that of `balance`), then
// copies one node.
void ledger_add(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const Account a = make_account(n);
    const KVT_string desc(std::string("deposit"));
    for (auto _ : state) {
        const Account r = add(n + 1, desc, 10, a);
        benchmark::DoNotOptimize(r.first);
    }
    state.SetComplexityN(n);
}

// Accounts of 4 to 256 entries.
void sizes(benchmark::internal::Benchmark* b)
{
    b->RangeMultiplier(2)->Range(4, 256)->Complexity()->Unit(benchmark::kMicrosecond);
}

BENCHMARK(ledger_is_date_ordered)->Apply(sizes);
BENCHMARK(ledger_add)->Apply(sizes);

} // namespace
