// Tests that hold for all token readers: no allocation, blanks, failed streams, stream-call behaviour.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <istream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/KVT_typs.h"
#include "counting_heap.h"
#include "device_buffer.h"
#include "fuzz/guarded_buffer.h"
#include "reference_reader.h"
#include "token_stream.h"

namespace {

// Every piece of setup that may allocate comes before the counter snapshot, then the eight readers
// take turns on one mixed text until the stream fails. The checks after the counts prove that the
// readers really worked through the text, since a reader that stopped at once would also allocate
// nothing.
TEST(TokenReaderAllocation, NoReaderAllocates)
{
    std::string input;
    for (int i = 0; i < 50; ++i) {
        input += "mk_Transaction(3,\"payment\",-8) <=x <. .> < . , { } [ ] +> + > 17a 4Afg `a'b_9 ";
        input += long_name(127) + "( " + long_name(300) + " %= */ \xE9 ";
    }
    // No blank follows this last name, so it is ended by the end of the input and not by another
    // character.
    input += "name_at_end";
    std::istringstream is(input);
    GuardedBuffer nb;
    char digits = 0;
    int names = 0;
    int calls = 0;

    // The counters see an allocation made here, so zero below means none happened.
    const long probe_before = heap::allocations;
    ::operator delete(::operator new(16));
    // The probe calls the allocation functions directly because a compiler may drop a new
    // expression and its matching delete. If the count does not rise by exactly one, the test ends
    // here, as zero counts would prove nothing.
    ASSERT_EQ(heap::allocations, probe_before + 1);

    // Taken after the input, the stream and the probe, so that none of their allocations count
    // against the readers.
    const long allocations_before = heap::allocations;
    const long releases_before = heap::releases;
    // The cap ends the loop if a reader neither consumes anything nor fails the stream.
    while (!is.fail() && calls < 100000) {
        // Reset on each turn: cases 3 to 7 leave it at 0, so a name from an earlier call is not
        // counted again.
        KVT_input_token_type token = 0;
        SetToken st = st_error;
        ListToken lt = lt_error;
        MapToken mt = mt_error;
        // Rotating by call number lets each reader meet whatever text the one before it left. Many
        // calls therefore give error tokens, which are not checked here.
        switch (calls % 8) {
        case 0: KVT_fetch_token(is, token, nb.buf); break;
        case 1: KVT_input_cons(is, token, "mk_Transaction"); break;
        case 2: KVT_input_token(is, token); break;
        case 3: input_SetToken(is, st); break;
        case 4: input_ListToken(is, lt); break;
        case 5: input_MapToken(is, mt); break;
        case 6: digits = static_cast<char>(digits ^ KVT_get_oct(is)); break;
        default: digits = static_cast<char>(digits ^ KVT_get_hex(is)); break;
        }
        names += token == it_name ? 1 : 0;
        ++calls;
    }
    // Every reader once more on the failed stream.
    KVT_input_token_type token = 0;
    SetToken st = st_error;
    ListToken lt = lt_error;
    MapToken mt = mt_error;
    KVT_fetch_token(is, token, nb.buf);
    KVT_input_cons(is, token, "mk_Transaction");
    KVT_input_token(is, token);
    input_SetToken(is, st);
    input_ListToken(is, lt);
    input_MapToken(is, mt);
    digits = static_cast<char>(digits ^ KVT_get_oct(is) ^ KVT_get_hex(is));
    // Both differences are stored before the first EXPECT, because the test framework may allocate
    // for its own use.
    const long allocated = heap::allocations - allocations_before;
    const long released = heap::releases - releases_before;

    EXPECT_EQ(allocated, 0);
    EXPECT_EQ(released, 0);
    EXPECT_TRUE(is.fail());
    // With the name count below, this rules out a pass in which the readers gave up early: zero
    // allocations mean something only if much of the text was read.
    EXPECT_GT(position(is), input.size() / 2) << "the readers stopped early";
    EXPECT_GT(names, 100);
    EXPECT_TRUE(nb.guards_intact());
    (void)digits;
}

// Each case makes one reader call on a fresh stream and checks the token, the characters consumed
// and the state. An error token alone does not fail the stream: without skipws, " (" gives
// it_error with one character consumed and the state still good.
TEST(TokenReaderBlanks, AreThoseOfTheStreamsLocaleAndOnlyWhileSkipwsIsSet)
{
    struct Case {
        const char* what;
        int (*reader)(std::istream&);
        std::string input;
        bool skipws;
        bool semicolon_blanks;
        int token;
        // Counts skipped blanks and a rejected character too. With locale blanks, ";\xA0; (" takes
        // four blanks and the parenthesis, so 5; "<;." without skipws takes "<" and the unfitting
        // ";", so 2; "ab;" leaves its ";" unread, so 2.
        std::size_t consumed;
        State state;
    };
    const Case cases[] = {
        {"fetch, noskipws", read_fetch, " (", false, false, it_error, 1, good},
        {"set, noskipws", read_set, " {", false, false, st_error, 1, good},
        {"set, noskipws, at end", read_set, "", false, false, st_error, 0, eof_fail},
        {"list, noskipws, blank first", read_list, "\n<.", false, false, lt_error, 1, good},
        {"map, noskipws, blank first", read_map, " [", false, false, mt_error, 1, good},
        {"fetch, locale blanks", read_fetch, ";\xA0; (", true, true, it_open_paren, 5, good},
        {"fetch, tab no blank in the locale", read_fetch, "\t(", true, true, it_error, 1, good},
        {"fetch, 0xA0 no blank in the classic locale", read_fetch, "\xA0(", true, false, it_error, 1, good},
        {"fetch, only locale blanks", read_fetch, ";;", true, true, it_error, 2, eof_fail},
        {"fetch, a name ends at a locale blank", read_fetch, "ab;", true, true, it_name, 2, good},
        {"set, locale blanks", read_set, "; }", true, true, st_close_set, 3, good},
        {"list, locale blanks between", read_list, "<;.", true, true, lt_open_list, 3, good},
        {"list, locale blanks, noskipws", read_list, "<;.", false, true, lt_error, 2, good},
        {"map, locale blanks between", read_map, "+\xA0>", true, true, mt_maps_to, 3, good},
        {"escape digits skip no locale blank", read_oct, ";7", true, true, 0, 0, good},
    };
    for (const Case& k : cases) {
        std::istringstream is(k.input);
        // The locale and the flag must be set before the reader runs, as they decide which
        // characters it skips.
        if (k.semicolon_blanks) {
            is.imbue(semicolon_blanks());
        }
        if (!k.skipws) {
            is.unsetf(std::ios_base::skipws);
        }
        EXPECT_EQ(k.reader(is), k.token) << k.what;
        expect_stream(is, k.input, k.consumed, k.state, k.what);
    }
}

// Runs 8 readers over 5 starting states and 6 inputs, 240 cases. The inputs include text that
// suits the readers, so an error result comes from the state and not from the text.
TEST(TokenReaderFailedStream, EveryReaderGivesItsErrorReadsNothingAndAddsFailbit)
{
    struct Reader {
        const char* name;
        int (*read)(std::istream&);
        int error;
    };
    const Reader readers[] = {
        {"KVT_fetch_token", read_fetch, it_error},
        {"KVT_input_cons",
            [](std::istream& is) {
                KVT_input_token_type t = 0;
                KVT_input_cons(is, t, "ab");
                return t;
            },
            it_error},
        {"KVT_input_token",
            [](std::istream& is) {
                KVT_input_token_type t = 0;
                KVT_input_token(is, t);
                return t;
            },
            it_error},
        {"input_SetToken", read_set, st_error},
        {"input_ListToken", read_list, lt_error},
        {"input_MapToken", read_map, mt_error},
        {"KVT_get_oct", read_oct, 0},
        {"KVT_get_hex",
            [](std::istream& is) { return static_cast<int>(static_cast<unsigned char>(KVT_get_hex(is))); },
            0},
    };
    // With eofbit alone, fail() is still false, yet the stream is no longer good, so the readers
    // must refuse it as well.
    const State befores[] = {std::ios_base::failbit, std::ios_base::eofbit, std::ios_base::badbit, eof_fail,
        std::ios_base::badbit | std::ios_base::failbit};
    for (const Reader& r : readers) {
        for (const State before : befores) {
            for (const char* input : {"ab(", "{", "<.", "+>", "17", ""}) {
                const std::string what
                    = std::string(r.name) + " on \"" + input + "\", state " + std::to_string(before);
                std::istringstream is(input);
                is.setstate(before);
                EXPECT_EQ(r.read(is), r.error) << what;
                // The earlier bits must survive: eofbit becomes eofbit with failbit, and badbit
                // keeps badbit.
                expect_stream(is, input, 0, before | std::ios_base::failbit, what);
            }
        }
    }
}

// How a comparison stream is set up before the first call.
struct StreamSetup {
    bool skipws;
    bool semicolon_blanks;
    std::size_t chunk;
    std::size_t fail_at;
    State before;
    // Must share no bit with `before`, or setting the mask in compare_runs would itself throw.
    State exceptions;
};

// One reader call's observable outcome.
struct Outcome {
    int result = 0;
    std::string thrown; // the kind of exception that left the call, if any
    std::string name; // KVT_fetch_token's buffer: its contents after it_name, else whether it was emptied
    std::size_t consumed = 0;
    State state = good;

    // A new field must be added here and in describe, or a difference in it goes unnoticed or
    // unexplained.
    bool operator==(const Outcome& o) const
    {
        return result == o.result && thrown == o.thrown && name == o.name && consumed == o.consumed
            && state == o.state;
    }
};

std::string describe(const Outcome& o)
{
    return "result " + std::to_string(o.result) + (o.thrown.empty() ? "" : ", threw " + o.thrown)
        + ", buffer \"" + o.name + "\", consumed " + std::to_string(o.consumed) + ", state "
        + std::to_string(o.state);
}

// Must match the switch in call_reader, cases 0 to 6 plus the default; a larger number would only
// run the default again.
constexpr int comparison_readers = 8;

// Calls reader `r` (by stream calls or the reader itself) on a stream over `buffer`.
Outcome call_reader(int r, bool by_calls, std::istream& is, const DeviceBuffer& buffer)
{
    Outcome o;
    char buf[KVT_buf_size];
    // A nonzero mark, so that a buffer the reader emptied can be told from one it never wrote to.
    buf[0] = '?';
    // The result and name are assigned only after a call returns, so a call that throws leaves
    // them at 0 and "".
    try {
        KVT_input_token_type t = 0;
        switch (r) {
        case 0:
            if (by_calls) {
                by_stream_calls::fetch(is, t, buf);
            } else {
                KVT_fetch_token(is, t, buf);
            }
            o.result = t;
            o.name = t == it_name ? std::string(buf) : buf[0] == 0 ? "<emptied>" : "<untouched>";
            break;
        case 1:
            if (by_calls) {
                by_stream_calls::fetch(is, t, buf);
                // Turns a plain fetch into the constructor reader: any name but "ab" becomes an
                // error, while other tokens pass unchanged. On "ab cd" the first call gives
                // it_name and the second it_error.
                t = t == it_name && std::strcmp(buf, "ab") != 0 ? it_error : t;
            } else {
                KVT_input_cons(is, t, "ab");
            }
            o.result = t;
            break;
        case 2:
            if (by_calls) {
                by_stream_calls::fetch(is, t, buf);
                // This reader accepts no names, so each one becomes an error and other tokens pass
                // unchanged.
                t = t == it_name ? it_error : t;
            } else {
                KVT_input_token(is, t);
            }
            o.result = t;
            break;
        case 3: o.result = by_calls ? by_stream_calls::set(is) : read_set(is); break;
        case 4: o.result = by_calls ? by_stream_calls::list(is) : read_list(is); break;
        case 5: o.result = by_calls ? by_stream_calls::map(is) : read_map(is); break;
        case 6: o.result = by_calls ? by_stream_calls::digits(is, 8) : read_oct(is); break;
        default:
            o.result
                = by_calls ? by_stream_calls::digits(is, 16) : static_cast<unsigned char>(KVT_get_hex(is));
            break;
        }
    } catch (const std::ios_base::failure&) {
        // This handler has to come first: ios_base::failure derives from runtime_error, so the
        // other one would catch both and hide which kind was thrown.
        o.thrown = "ios_base::failure";
    } catch (const std::runtime_error&) {
        o.thrown = "runtime_error";
    }
    // Read after the handlers, so a call that threw is also compared by how far it got and the
    // state it left.
    o.consumed = buffer.consumed();
    o.state = is.rdstate();
    return o;
}

// Runs reader `r` over `input` until the stream fails or a call throws, both
// ways side by side; returns the first difference, or "".
std::string compare_runs(int r, const std::string& input, const StreamSetup& s)
{
    // Each side has its own buffer and stream, so neither moves the other's position.
    DeviceBuffer calls_buf(input, s.chunk, s.fail_at);
    DeviceBuffer reader_buf(input, s.chunk, s.fail_at);
    std::istream calls(&calls_buf);
    std::istream reader(&reader_buf);
    for (std::istream* is : {&calls, &reader}) {
        if (s.semicolon_blanks) {
            is->imbue(semicolon_blanks());
        }
        if (!s.skipws) {
            is->unsetf(std::ios_base::skipws);
        }
        // The state is set while the mask is still empty, so this cannot throw. exceptions() then
        // checks the current state against the new mask.
        is->setstate(s.before);
        is->exceptions(s.exceptions);
    }
    // Some calls consume nothing and leave the stream good, such as an octal digit read at ";", so
    // the number of calls is bounded. An input of 2 characters gets at most 7.
    for (std::size_t call = 0; call < 2 * input.size() + 3; ++call) {
        const Outcome want = call_reader(r, true, calls, calls_buf);
        const Outcome got = call_reader(r, false, reader, reader_buf);
        if (!(got == want)) {
            return "call " + std::to_string(call) + ": " + describe(got) + ", by stream calls "
                + describe(want);
        }
        // Looking at one side is enough, since both outcomes were just found equal. The thrown
        // text is tested separately because an exception raised for eofbit alone can leave fail()
        // false.
        if (!want.thrown.empty() || calls.fail()) {
            break;
        }
    }
    return "";
}

TEST(TokenReaderStreamBehaviour, MatchesTheReadersWrittenWithOneStreamCallPerCharacter)
{
    // The string with a zero character is given its length, as the literal would otherwise end at
    // that character.
    std::vector<std::string> inputs = {"", " ", "(", " \n(x", ")", ",,", "ab", "ab(", "ab cd", "a9-",
        "`a'b_9`(", "<", "<=", "<=a", "<.", "->", "+==", "+>", "+ >", "+-", "<.1", "< .", ".>", ". >", "..",
        "{", "}", "[x", "]", "17a", "18", "400", "4Afg", "4Af", "g", " 7", "=", "_a", "\xE9", "ab\xE9", ";(",
        "a;", "<;.", "\t(", std::string("\0a", 2), long_name(127) + "(", long_name(128) + "(", long_name(130),
        long_name(200) + " x"};
    const State befores[] = {good, std::ios_base::eofbit, std::ios_base::failbit, std::ios_base::badbit};
    const State masks[] = {good, std::ios_base::eofbit, std::ios_base::failbit, std::ios_base::badbit,
        std::ios_base::eofbit | std::ios_base::failbit | std::ios_base::badbit};
    int faults = 0;
    for (const std::string& input : inputs) {
        // Built anew for each input, because the chunk sizes and failure positions depend on its
        // length.
        std::vector<StreamSetup> setups;
        for (const bool skipws : {true, false}) {
            for (const bool semicolons : {false, true}) {
                // The added one keeps the chunk above zero for the empty input.
                for (const std::size_t chunk : {input.size() + 1, std::size_t{1}}) {
                    for (const State before : befores) {
                        setups.push_back({skipws, semicolons, chunk, DeviceBuffer::never, before, good});
                    }
                    for (const State mask : masks) {
                        // Inputs of up to 16 characters try every position through one past the
                        // end; longer ones step by 7 to limit the runs. For "ab(" that is 5
                        // positions times 5 masks, plus 4 starting states, 29 setups in each of 8
                        // combinations, so 232 per reader.
                        for (std::size_t at = 0; at <= input.size() + 1; at += input.size() > 16 ? 7 : 1) {
                            setups.push_back({skipws, semicolons, chunk, at, good, mask});
                        }
                    }
                }
            }
        }
        // Once ten faults are counted, no further reader starts, though the current one finishes
        // its setups.
        for (int r = 0; r < comparison_readers && faults < 10; ++r) {
            for (const StreamSetup& s : setups) {
                const std::string fault = compare_runs(r, input, s);
                // The count rises only for a real fault, and only the first ten are reported.
                if (!fault.empty() && faults++ < 10) {
                    ADD_FAILURE() << "reader " << r << " on \"" << input << "\" (skipws " << s.skipws
                                  << ", locale blanks " << s.semicolon_blanks << ", chunk " << s.chunk
                                  << ", fails at " << static_cast<long long>(s.fail_at) << ", state "
                                  << s.before << ", exceptions " << s.exceptions << "): " << fault;
                }
            }
        }
    }
}
} // namespace
