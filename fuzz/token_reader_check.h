// Runs every token reader over arbitrary bytes and checks each call against a model of the token syntax;
// shared by the fuzz target and its replay test.
#ifndef FUZZ_TOKEN_READER_CHECK_H
#define FUZZ_TOKEN_READER_CHECK_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <istream>
#include <streambuf>
#include <string>

#include "core/KVT_typs.h"
#include "fuzz/guarded_buffer.h"

namespace kvt_fuzz {

// A read-only stream buffer over the input bytes that tells how many have been
// consumed. Push-back of the character just read only steps back; nothing is
// ever written into the bytes. A trickling source hands out one byte per
// refill, as a slow device would, so that every read meets a buffer boundary.
class ByteSource : public std::streambuf {
public:
    ByteSource(const std::uint8_t* data, std::size_t size, bool trickle) : end_(size), trickle_(trickle)
    {
        char* p = const_cast<char*>(reinterpret_cast<const char*>(data));
        setg(p, p, p + (trickle && size > 0 ? 1 : size));
    }
    std::size_t consumed() const { return static_cast<std::size_t>(gptr() - eback()); }

protected:
    int_type underflow() override
    {
        if (!trickle_ || consumed() == end_) {
            return traits_type::eof();
        }
        setg(eback(), gptr(), gptr() + 1);
        return traits_type::to_int_type(*gptr());
    }

private:
    std::size_t end_;
    bool trickle_;
};

// The character classes of the token syntax, written out on their own so that
// the model does not share the reader's helpers.
inline bool is_blank(unsigned char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
inline bool is_letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
inline bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
inline bool is_name_start(unsigned char c) { return is_letter(c) || c == '`'; }
inline bool is_name_char(unsigned char c) { return is_name_start(c) || is_digit(c) || c == '_' || c == '\''; }
inline bool is_operator(unsigned char c) { return c != 0 && std::strchr("%*+-/<>", c) != nullptr; }
inline int digit_worth(unsigned char c, unsigned base)
{
    if (is_digit(c)) {
        return c - '0';
    }
    if (base == 16 && c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (base == 16 && c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// The readers, in the order in which the mixed passes take turns.
enum Reader {
    fetch,
    cons_product,
    cons_empty,
    punct_only,
    set_token,
    list_token,
    map_token,
    oct_digits,
    hex_digits
};
constexpr int reader_count = 9;
constexpr const char* reader_names[reader_count] = {
    "KVT_fetch_token",
    "KVT_input_cons(mk_Transaction)",
    "KVT_input_cons(\"\")",
    "KVT_input_token",
    "input_SetToken",
    "input_ListToken",
    "input_MapToken",
    "KVT_get_oct",
    "KVT_get_hex",
};
constexpr const char* product_name = "mk_Transaction";

using State = std::ios_base::iostate;
constexpr State good = std::ios_base::goodbit;
constexpr State eof_fail = std::ios_base::eofbit | std::ios_base::failbit;

// What one call must do: its result, how far it reads and the state it leaves.
struct Expected {
    int result;
    std::size_t end;
    State state;
    std::size_t name_start = 0; // an accepted name lies at [name_start, end)
    bool buffer_emptied = false; // else untouched unless the result is it_name
};

// One pass of readers over one input, each call checked against the model.
class Pass {
public:
    Pass(const std::uint8_t* data, std::size_t size, bool skip_blanks, bool trickle = false)
        : d_(data), n_(size), trickle_(trickle), src_(data, size, trickle), is_(&src_)
    {
        if (!skip_blanks) {
            is_.unsetf(std::ios_base::skipws);
        }
    }

    // Runs `reader` (or, when negative, readers in turns steered by the results)
    // until the stream fails, then every reader once more on the failed stream.
    // Returns the first broken property, or an empty string.
    std::string run(int reader)
    {
        const std::size_t limit = 3 * n_ + 16; // a consuming reader comes at least every third call
        int steer = 0;
        std::size_t calls = 0;
        while (!is_.fail() && fault_.empty()) {
            if (calls++ == limit) {
                return "the stream never failed within " + std::to_string(limit) + " calls";
            }
            const int r = reader >= 0
                ? reader
                : static_cast<int>((calls + static_cast<std::size_t>(steer)) % reader_count);
            const std::size_t before = src_.consumed();
            steer += call_checked(r);
            const bool digits = r == oct_digits || r == hex_digits;
            if (fault_.empty() && !is_.fail() && src_.consumed() == before) {
                if (!digits) {
                    fail_at(r, before, "consumed nothing and left the stream good");
                } else if (reader >= 0) {
                    break; // the same digit reader again would read nothing again
                }
            }
        }
        for (int r = 0; r < reader_count && fault_.empty() && is_.fail(); ++r) {
            call_on_failed(r);
        }
        return fault_;
    }

private:
    std::size_t skip(std::size_t p) const
    {
        if (is_.flags() & std::ios_base::skipws) {
            while (p < n_ && is_blank(d_[p])) {
                ++p;
            }
        }
        return p;
    }

    Expected model_fetch(std::size_t p) const
    {
        const std::size_t q = skip(p);
        if (q == n_) {
            return {it_error, n_, eof_fail};
        }
        const unsigned char c = d_[q];
        switch (c) {
        case '(': return {it_open_paren, q + 1, good};
        case ')': return {it_close_paren, q + 1, good};
        case ',': return {it_comma, q + 1, good};
        default: break;
        }
        std::size_t e = q + 1;
        if (is_operator(c)) {
            if (e < n_ && d_[e] == '=') {
                ++e;
            }
        } else if (is_name_start(c)) {
            while (e < n_ && is_name_char(d_[e])) {
                ++e;
            }
        } else {
            return {it_error, q + 1, good};
        }
        if (e == n_) {
            return {it_error, n_, std::ios_base::badbit, 0, true};
        }
        if (e - q > static_cast<std::size_t>(KVT_buf_size - 1)) {
            return {it_error, e, good, 0, true};
        }
        return {it_name, e, good, q};
    }

    // A product token, of which a reader for one constructor name accepts that
    // name alone (`wanted`), and a reader of punctuation no name (`wanted` null).
    Expected model_product(std::size_t p, const char* wanted) const
    {
        Expected x = model_fetch(p);
        const std::size_t length = x.end - x.name_start;
        if (x.result == it_name
            && (wanted == nullptr || std::strlen(wanted) != length
                || std::memcmp(wanted, d_ + x.name_start, length) != 0)) {
            x.result = it_error;
        }
        return x;
    }

    Expected model_set(std::size_t p) const
    {
        const std::size_t q = skip(p);
        if (q == n_) {
            return {st_error, n_, eof_fail};
        }
        const unsigned char c = d_[q];
        const int t = c == '{' ? st_open_set
            : c == '}'         ? st_close_set
            : c == ','         ? st_enumeration_separator
                               : st_error;
        return {t, q + 1, good};
    }

    // "<." and ".>", each two characters with blanks allowed between them, and ",".
    Expected model_list(std::size_t p) const
    {
        const std::size_t q = skip(p);
        if (q == n_) {
            return {lt_error, n_, eof_fail};
        }
        const unsigned char c = d_[q];
        if (c == ',') {
            return {lt_enumeration_separator, q + 1, good};
        }
        if (c != '<' && c != '.') {
            return {lt_error, q + 1, good};
        }
        const std::size_t s = skip(q + 1);
        if (s == n_) {
            return {lt_error, n_, eof_fail};
        }
        const unsigned char c2 = d_[s];
        const int t = c == '<' && c2 == '.' ? lt_open_list : c == '.' && c2 == '>' ? lt_close_list : lt_error;
        return {t, s + 1, good};
    }

    // "[", "]", ",", and "+>" with blanks allowed between its two characters.
    Expected model_map(std::size_t p) const
    {
        const std::size_t q = skip(p);
        if (q == n_) {
            return {mt_error, n_, eof_fail};
        }
        switch (d_[q]) {
        case ',': return {mt_enumeration_separator, q + 1, good};
        case '[': return {mt_open_map, q + 1, good};
        case ']': return {mt_close_map, q + 1, good};
        case '+': break;
        default: return {mt_error, q + 1, good};
        }
        const std::size_t s = skip(q + 1);
        if (s == n_) {
            return {mt_error, n_, eof_fail};
        }
        const int t = d_[s] == '>' ? mt_maps_to : mt_error;
        return {t, s + 1, good};
    }

    // The digits of `base` from `p`, no blanks skipped, their value kept modulo 256.
    Expected model_digits(std::size_t p, unsigned base) const
    {
        unsigned value = 0;
        std::size_t e = p;
        for (; e < n_ && digit_worth(d_[e], base) >= 0; ++e) {
            value = (value * base + static_cast<unsigned>(digit_worth(d_[e], base))) % 256;
        }
        return {static_cast<int>(value), e, e == n_ ? eof_fail : good};
    }

    Expected model(int r, std::size_t p) const
    {
        switch (r) {
        case fetch: return model_fetch(p);
        case cons_product: return model_product(p, product_name);
        case cons_empty: return model_product(p, "");
        case punct_only: return model_product(p, nullptr);
        case set_token: return model_set(p);
        case list_token: return model_list(p);
        case map_token: return model_map(p);
        case oct_digits: return model_digits(p, 8);
        default: return model_digits(p, 16);
        }
    }

    // Calls reader `r` on the bytes in the buffer `gb` (fresh for every call).
    int call(int r)
    {
        gb_.reset();
        KVT_input_token_type it = 0;
        SetToken st = st_error;
        ListToken lt = lt_error;
        MapToken mt = mt_error;
        switch (r) {
        case fetch: KVT_fetch_token(is_, it, gb_.buf); return it;
        case cons_product: KVT_input_cons(is_, it, product_name); return it;
        case cons_empty: KVT_input_cons(is_, it, ""); return it;
        case punct_only: KVT_input_token(is_, it); return it;
        case set_token: input_SetToken(is_, st); return st;
        case list_token: input_ListToken(is_, lt); return lt;
        case map_token: input_MapToken(is_, mt); return mt;
        case oct_digits: return static_cast<unsigned char>(KVT_get_oct(is_));
        default: return static_cast<unsigned char>(KVT_get_hex(is_));
        }
    }

    static bool in_enumeration(int r, int result)
    {
        switch (r) {
        case set_token: return result >= st_error && result <= st_enumeration_separator;
        case list_token:
            return result >= lt_error && result <= lt_enumeration_separator; // never lt_range_separator
        case map_token: return result >= mt_error && result <= mt_maps_to;
        case oct_digits:
        case hex_digits: return result >= 0 && result <= 255;
        default: return result >= it_error && result <= it_name;
        }
    }

    // The buffer after KVT_fetch_token: only the buffer itself written, and an
    // accepted token spelled from its class and terminated within the buffer.
    bool buffer_sound(int result)
    {
        if (!gb_.guards_intact()) {
            return false;
        }
        if (result != it_name) {
            return true;
        }
        const std::size_t length = gb_.length();
        if (length == 0 || length >= static_cast<std::size_t>(KVT_buf_size)) {
            return false;
        }
        const auto* b = reinterpret_cast<const unsigned char*>(gb_.buf);
        if (is_operator(b[0])) {
            return length == 1 || (length == 2 && b[1] == '=');
        }
        return is_name_start(b[0]) && std::all_of(b + 1, b + length, is_name_char);
    }

    int call_checked(int r)
    {
        const std::size_t before = src_.consumed();
        const Expected want = model(r, before);
        const int got = call(r);
        const std::size_t end = src_.consumed();
        const State state = is_.rdstate();
        if (!in_enumeration(r, got)) {
            fail_at(r, before, "result " + std::to_string(got) + " is no value of its enumeration");
        } else if (r == fetch && !buffer_sound(got)) {
            fail_at(r, before,
                gb_.guards_intact() ? "accepted a token that is not spelled from its class or not terminated"
                                    : "wrote outside the name buffer");
        } else if (got != want.result || end != want.end || state != want.state) {
            fail_at(r, before,
                "gave " + describe(got, end, state) + ", expected "
                    + describe(want.result, want.end, want.state));
        } else if (r == fetch && got == it_name
            && (gb_.length() != end - want.name_start
                || std::memcmp(gb_.buf, d_ + want.name_start, end - want.name_start) != 0)) {
            fail_at(r, before, "the buffer does not hold the characters read for the name");
        } else if (r == fetch && got != it_name
            && (want.buffer_emptied ? gb_.buf[0] != 0 : !gb_.untouched())) {
            fail_at(r, before, want.buffer_emptied ? "left the buffer not empty" : "touched the buffer");
        }
        return got;
    }

    // On a failed stream every reader gives its error value (the digit readers
    // 0), reads nothing, touches no buffer and leaves the stream failed with at
    // least the flags it had.
    void call_on_failed(int r)
    {
        const std::size_t before = src_.consumed();
        const State state = is_.rdstate();
        const int got = call(r);
        const int error
            = r == set_token || r == list_token || r == map_token || r == oct_digits || r == hex_digits
            ? 0
            : it_error;
        if (got != error || src_.consumed() != before || !is_.fail() || (is_.rdstate() & state) != state
            || (r == fetch && (!gb_.guards_intact() || !gb_.untouched()))) {
            fail_at(r, before,
                "on a failed stream (state " + std::to_string(state) + ") gave "
                    + describe(got, src_.consumed(), is_.rdstate())
                    + (gb_.untouched() ? "" : ", buffer touched"));
        }
    }

    static std::string describe(int result, std::size_t end, State state)
    {
        return "result " + std::to_string(result) + ", read to offset " + std::to_string(end) + ", state "
            + std::to_string(state);
    }

    void fail_at(int r, std::size_t offset, const std::string& what)
    {
        if (fault_.empty()) {
            fault_ = std::string(reader_names[r]) + " at offset " + std::to_string(offset)
                + ((is_.flags() & std::ios_base::skipws) ? "" : " (white space not skipped)")
                + (trickle_ ? " (one byte per refill)" : "") + ": " + what;
        }
    }

    const std::uint8_t* d_;
    std::size_t n_;
    bool trickle_;
    ByteSource src_;
    std::istream is_;
    GuardedBuffer gb_;
    std::string fault_;
};

// Every reader alone over the whole input, then the readers in turns with and
// without white-space skipping, and in turns from a trickling source. Returns
// the first broken property, or "".
inline std::string check_token_readers(const std::uint8_t* data, std::size_t size)
{
    for (int r = -1; r < reader_count; ++r) {
        std::string fault = Pass(data, size, true).run(r);
        if (!fault.empty()) {
            return fault;
        }
    }
    std::string fault = Pass(data, size, false).run(-1);
    return fault.empty() ? Pass(data, size, true, true).run(-1) : fault;
}

} // namespace kvt_fuzz

#endif
