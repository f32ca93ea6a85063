// Tests of the escape-digit readers: octal and hexadecimal runs, their low eight bits and where they stop.
#include <gtest/gtest.h>

#include <cstddef>
#include <istream>
#include <sstream>
#include <string>

#include "core/KVT_typs.h"
#include "token_stream.h"

namespace {

// Checks the two digit readers from a table: each row names a reader, its input and starting
// state, and the byte, consumed count and final state expected. One loop runs all rows, each on a
// stream of its own, so no row's failure state reaches the next.
struct DigitCase {
    const char* what;
    char (*reader)(std::istream&);
    std::string input;
    State before; // the state the stream is put in first
    unsigned char value;
    std::size_t consumed;
    State state;
};

TEST(EscapeDigits, ReadARunOfDigitsKeepingTheLowEightBits)
{
    // Values are worked modulo 256: octal "18" is 1*8+8 = 16, and hexadecimal "4Af" is 1199, which
    // leaves 175. A run stopped by another character leaves it unread and the stream good; a run
    // that meets the end of input still yields its value but expects eof_fail.
    const DigitCase cases[] = {
        {"oct 17 then a letter", KVT_get_oct, "17a", good, 15, 2, good},
        {"oct 18: 8 and 9 count as digits", KVT_get_oct, "18", good, 16, 2, eof_fail},
        {"oct 99", KVT_get_oct, "99x", good, 81, 2, good},
        {"oct 400 wraps to 0", KVT_get_oct, "400", good, 0, 3, eof_fail},
        {"oct 377", KVT_get_oct, "377!", good, 255, 3, good},
        {"oct many digits", KVT_get_oct, std::string(1000, '7') + "x", good, 255, 1000, good},
        {"oct on a letter", KVT_get_oct, "a1", good, 0, 0, good},
        {"oct skips no blank", KVT_get_oct, " 7", good, 0, 0, good},
        {"oct on a hexadecimal letter", KVT_get_oct, "f", good, 0, 0, good},
        {"oct at end of input", KVT_get_oct, "", good, 0, 0, eof_fail},
        {"oct on a failed stream", KVT_get_oct, "12", std::ios_base::failbit, 0, 0, std::ios_base::failbit},
        {"oct after end of input", KVT_get_oct, "12", eof_fail, 0, 0, eof_fail},
        {"hex 4Af", KVT_get_hex, "4Af", good, 175, 3, eof_fail},
        {"hex 4Af then g", KVT_get_hex, "4Afg", good, 175, 3, good},
        {"hex FF", KVT_get_hex, "FFz", good, 255, 2, good},
        {"hex every digit", KVT_get_hex, "0123456789abcdefABCDEF-", good, 0xEF, 22, good},
        {"hex 100 wraps to 0", KVT_get_hex, "100 ", good, 0, 3, good},
        {"hex on g", KVT_get_hex, "g", good, 0, 0, good},
        {"hex on G", KVT_get_hex, "G1", good, 0, 0, good},
        {"hex on a character of 128 or above", KVT_get_hex, "\xE9", good, 0, 0, good},
        {"hex at end of input", KVT_get_hex, "", good, 0, 0, eof_fail},
        {"hex on a failed stream", KVT_get_hex, "ab", std::ios_base::failbit, 0, 0, std::ios_base::failbit},
        {"hex after end of input", KVT_get_hex, "ab", eof_fail, 0, 0, eof_fail},
    };
    for (const DigitCase& k : cases) {
        std::istringstream is(k.input);
        // Setting good adds no bits, so those rows start on a fresh stream.
        is.setstate(k.before);
        // Where plain char is signed, 255 would come back as -1 and differ from the expected value
        // without the cast.
        EXPECT_EQ(static_cast<unsigned char>(k.reader(is)), k.value) << k.what;
        expect_stream(is, k.input, k.consumed, k.state, k.what);
    }
}

} // namespace
