// The container check's steps on texts: `+`, assignment, `KVT_comptt`, the quantifiers and the choice,
// `elems`, `inds`, `isin`, `==` and `len`.
#ifndef FUZZ_TEXT_CHECK_H
#define FUZZ_TEXT_CHECK_H

#include <string>

#include "fuzz/container_driver.h"

namespace kvt_fuzz {

// A character class for the text quantifiers: codes whose remainder by `mod`
// is `rem`. Counts the calls of the predicate and of the character function.
struct CharClass {
    // Static, so that `pred` and `map` can be passed as plain function pointers and still see the
    // class. `mod` must never be 0, and `rem` must stay below it or no code matches; the initial
    // values 1 and 0 accept every character.
    static inline unsigned mod = 1;
    static inline unsigned rem = 0;
    static inline int calls = 0;
    static inline int maps = 0;
    // Counts nothing, so the expected values can be worked out with it without disturbing `calls`.
    // With `mod` 3 and `rem` 1, 'a' (97) is in the class and 'b' (98) is not.
    static bool holds(char c) { return static_cast<unsigned char>(c) % mod == rem; }
    static bool pred(const KVT_char& c)
    {
        ++calls;
        return holds(c.KVT_f1);
    }
    // Unsigned arithmetic makes code 255 wrap to 0.
    static char shift(char c) { return static_cast<char>(static_cast<unsigned char>(c) + 1U); }
    static KVT_char map(const KVT_char& c)
    {
        ++maps;
        return KVT_char(shift(c.KVT_f1));
    }
};

// The quantifiers, the choice and the comprehension over `t`, with the
// predicate of `CharClass` in both forms.
inline void Checker::check_text_walks(const KVT_string& t, bool by_function)
{
    const std::string& s = t.KVT_f1;
    const int n = static_cast<int>(s.size());
    // An index of `n` means that no such position was found.
    int first_in = n;
    int first_out = n;
    int count = 0;
    int one_stop = n;
    char candidate = 0;
    int in_class = 0;
    std::string mapped;
    for (int i = 0; i < n; ++i) {
        const char c = s[static_cast<std::size_t>(i)];
        if (!CharClass::holds(c)) {
            first_out = first_out == n ? i : first_out;
            continue;
        }
        ++in_class;
        mapped += CharClass::shift(c);
        first_in = first_in == n ? i : first_in;
        // `count` is the number of distinct characters in the class, capped at 2. Repeats of
        // `candidate` don't raise it, so "aa" still has exactly one, while "aba" with every
        // character in the class reaches 2 at index 1 and sets `one_stop` there.
        if (count == 0) {
            candidate = c;
            count = 1;
        } else if (count == 1 && c != candidate) {
            count = 2;
            one_stop = i;
        }
    }
    // A walk that is decided at index `stop` has tested `stop + 1` characters; one that is never
    // decided has tested all `n`, which is 0 for an empty text.
    const auto calls_to = [n](int stop) { return stop == n ? n : stop + 1; };
    int lambda_calls = 0;
    // The counter is captured by reference, so copies of the lambda made on the way still add to
    // the same total.
    const auto pred = [&lambda_calls](const KVT_char& c) {
        ++lambda_calls;
        return CharClass::holds(c.KVT_f1);
    };
    // Checks the number of predicate calls as well as the result, so a quantifier that walks on
    // after its answer is settled fails even when the answer is right.
    const auto quantify = [&](auto quantifier, int expected_calls, bool expected, const char* name) {
        CharClass::calls = 0;
        lambda_calls = 0;
        const bool r = quantifier();
        const int calls = by_function ? CharClass::calls : lambda_calls;
        expect(r == expected && calls == expected_calls,
            std::string(name) + " gave " + KVT_bool_to_string(r) + " after " + std::to_string(calls)
                + " calls, expected " + KVT_bool_to_string(expected) + " after "
                + std::to_string(expected_calls));
    };
    quantify([&] { return by_function ? allt(&CharClass::pred, t) : allt(pred, t); }, calls_to(first_out),
        first_out == n, "allt");
    quantify([&] { return by_function ? existst(&CharClass::pred, t) : existst(pred, t); },
        calls_to(first_in), first_in < n, "existst");
    quantify([&] { return by_function ? exists1t(&CharClass::pred, t) : exists1t(pred, t); },
        calls_to(one_stop), count == 1, "exists1t");
    // The choice is tried only when some character satisfies the predicate, and it must give the
    // first such character.
    if (first_in < n) {
        quantify(
            [&] {
                const KVT_char c = by_function ? KVT_chooset(&CharClass::pred, t) : KVT_chooset(pred, t);
                return c.KVT_f1 == s[static_cast<std::size_t>(first_in)];
            },
            first_in + 1, true, "KVT_chooset");
    }
    // The quantifier runs leave counts behind, so they are cleared before the comprehension.
    CharClass::calls = 0;
    CharClass::maps = 0;
    lambda_calls = 0;
    int lambda_maps = 0;
    const KVT_string r = by_function ? KVT_comptt(&CharClass::map, &CharClass::pred, t)
                                     : KVT_comptt(
                                         [&lambda_maps](const KVT_char& c) {
                                             ++lambda_maps;
                                             return KVT_char(CharClass::shift(c.KVT_f1));
                                         },
                                         pred, t);
    const int calls = by_function ? CharClass::calls : lambda_calls;
    const int maps = by_function ? CharClass::maps : lambda_maps;
    // Each character is tested once and only those in the class are mapped, in order and with
    // repeats kept: "abc" with `mod` 2 and `rem` 1 gives "bd" after 3 tests and 2 maps.
    expect(r.KVT_f1 == mapped && calls == n && maps == in_class,
        "KVT_comptt gave " + KVT_to_string(r) + " with " + std::to_string(calls) + " tests and "
            + std::to_string(maps) + " maps");
}

// Cases 0 to 3 can assign to the chosen slot, in `real` and `model` alike; the remaining cases
// only read their operands.
inline void Checker::text_step(unsigned op)
{
    Pool<KVT_string>& p = pool<KVT_string>();
    const int a = static_cast<int>(in_.next() % slots);
    KVT_string& target = p.real[static_cast<std::size_t>(a)];
    Model& tm = p.model[static_cast<std::size_t>(a)];
    const std::string slot = "KVT_string " + std::to_string(a);
    switch (op % 8) {
    case 0: {
        what_ = slot + " = x + c";
        const Ref<KVT_string> x = locate<KVT_string>();
        const char c = static_cast<char>(in_.next());
        // Keeps the result within `max_text` characters. The slot is then left as it was, in both
        // forms.
        if (x.model->s.size() >= max_text) {
            break;
        }
        // Built before either assignment, so the expected text is right even if `x` is the target
        // slot itself.
        Model r = Model::of_text(x.model->s + c);
        target = *x.real + KVT_char(c);
        tm = std::move(r);
        break;
    }
    case 1: {
        what_ = slot + " = x";
        const Ref<KVT_string> x = locate<KVT_string>();
        Model r = *x.model;
        target = *x.real;
        tm = std::move(r);
        break;
    }
    case 2: {
        what_ = slot + " = bytes";
        std::string s;
        // Gives 0 to 8 bytes of any value, zero bytes included.
        for (unsigned n = in_.next() % 9; n > 0; --n) {
            s += static_cast<char>(in_.next());
        }
        tm = Model::of_text(s);
        target = KVT_string(s);
        break;
    }
    case 3: {
        what_ = slot + " = KVT_comptt";
        const Ref<KVT_string> x = locate<KVT_string>();
        // The modulus lies in 1 to 4 and the remainder below it, so the division in `holds` is
        // defined and the class is never empty.
        CharClass::mod = 1 + in_.next() % 4;
        CharClass::rem = in_.next() % CharClass::mod;
        std::string s;
        for (char c : x.model->s) {
            if (CharClass::holds(c)) {
                s += CharClass::shift(c);
            }
        }
        target = KVT_comptt(&CharClass::map, &CharClass::pred, *x.real);
        tm = Model::of_text(s);
        break;
    }
    case 4: {
        what_ = slot + " quantifiers";
        const Ref<KVT_string> x = locate<KVT_string>();
        CharClass::mod = 1 + in_.next() % 4;
        CharClass::rem = in_.next() % CharClass::mod;
        check_text_walks(*x.real, in_.next() % 2 == 0);
        break;
    }
    case 5: {
        what_ = slot + " elems, inds, isin";
        const Ref<KVT_string> x = locate<KVT_string>();
        Model chars = Model::of(Model::set);
        for (char c : x.model->s) {
            // The cast keeps codes above 127 positive where `char` is signed.
            insert(chars, Model::of(Model::character, static_cast<unsigned char>(c)));
        }
        verify(elems(*x.real), chars, "elems");
        check_index_set(inds(*x.real), static_cast<int>(x.model->s.size()));
        const char c = static_cast<char>(in_.next());
        expect(isin(KVT_char(c), *x.real) == (x.model->s.find(c) != std::string::npos), "isin");
        break;
    }
    case 6: {
        what_ = slot + " ==, len";
        const Ref<KVT_string> x = locate<KVT_string>();
        const Ref<KVT_string> y = locate<KVT_string>();
        const bool want = x.model->s == y.model->s;
        // Both operators are checked, since `!=` must give the opposite of `==`.
        expect((*x.real == *y.real) == want && (*x.real != *y.real) != want, "text equality");
        expect(len(*x.real) == static_cast<int>(x.model->s.size()), "len");
        break;
    }
    default: {
        what_ = slot + " text form";
        const Ref<KVT_string> x = locate<KVT_string>();
        verify(*x.real, *x.model, "the operand");
        expect(KVT_string_to_string(*x.real) == form(*x.model), "KVT_string_to_string");
        break;
    }
    }
    // Reached from every case, including the early exit of case 0, so a step that should leave the
    // slot alone is also caught if it changes it.
    verify(target, tm, slot);
}

} // namespace kvt_fuzz

#endif
