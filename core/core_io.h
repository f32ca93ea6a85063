// The product token reader, the escape-digit readers, KVT_streq and the stream helpers every reader shares.
#ifndef CORE_IO_H
#define CORE_IO_H

#include <istream>
#include <locale>
#include <optional>

// Product token codes; 0 is never produced.
typedef int KVT_input_token_type;
constexpr KVT_input_token_type it_error = 1;
constexpr KVT_input_token_type it_open_paren = 2;
constexpr KVT_input_token_type it_close_paren = 3;
constexpr KVT_input_token_type it_comma = 4;
constexpr KVT_input_token_type it_name = 5;

// The size of a caller's name buffer: names of at most 127 characters and a terminating 0.
constexpr int KVT_buf_size = 128;

// Reads one product token, skipping blanks before it as `>>` does: those of
// the stream's locale, and only while skipws is set. For `it_name` the name or
// operator is in `KVT_buf` (KVT_buf_size characters), terminated by code 0, and
// the character after it is unread. A name too long for the buffer is refused
// with `it_error`, the buffer left empty, and read up to the first character
// that cannot continue it. A name or operator with no character after it gives
// `it_error`, an empty buffer and a stream in the bad state alone. Never writes
// a message, allocates or ends the program.
void KVT_fetch_token(std::istream& KVT_is, KVT_input_token_type& KVT_token, char* KVT_buf);

// Equality of two terminated strings.
bool KVT_streq(const char* a, const char* b);

// Read a run of digits (octal: 0 to 9; hexadecimal: 0-9, A-F, a-f) and return
// the value's low 8 bits; the first character that is not a digit stays unread.
char KVT_get_oct(std::istream& KVT_is);
char KVT_get_hex(std::istream& KVT_is);

// The readers' own helpers, shared by the punctuation readers (KVT_list,
// KVT_set, KVT_map) and the value readers (KVT_read). They live in this
// namespace so that a module built as one unit may have global functions of
// the same names.
namespace core_io_impl {

// The start of one read on `is`, as the stream's sentry makes it: when the
// stream is not good it sets failbit; else, while skipws is set (and `noskip`
// is false) it skips the blanks of the stream's locale, and at the end of
// input sets eofbit and failbit. Converts to true when the read may go on.
// Outside a read_of_value on the same stream it is the sentry itself, which
// also flushes the tied stream; inside one it does the rest without a sentry,
// so that a whole value, however many tokens, takes a single sentry.
class read_start {
public:
    explicit read_start(std::istream& is, bool noskip = false);
    read_start(const read_start&) = delete;
    read_start& operator=(const read_start&) = delete;
    explicit operator bool() const { return ok_; }

private:
    bool ok_;
};

// A reader of a whole value at work on `is` from construction to destruction:
// a read_start, after which the read_starts of the value's tokens and parts on
// the same stream take no sentry of their own. A read of another stream
// meanwhile (a module's reader reading from a string of its own) takes its
// sentries as usual. The outermost one holds the stream's locale, whose blanks
// the parts skip.
class read_of_value {
public:
    explicit read_of_value(std::istream& is);
    read_of_value(const read_of_value&) = delete;
    read_of_value& operator=(const read_of_value&) = delete;
    ~read_of_value();
    explicit operator bool() const { return ok_; }

private:
    std::istream* outer_stream_;
    const std::ctype<char>* outer_blanks_;
    std::optional<std::locale> locale_;
    bool ok_;
};

// The blanks of the locale of the stream that a read_of_value reads on this
// thread, when that stream is `is`; else nullptr.
const std::ctype<char>* value_read_blanks(const std::istream& is);

// Reads one character as formatted extraction of a `char` does (`is >> c`):
// after a read_start, so blanks of the stream's locale are skipped while
// skipws is set, then from the stream buffer. Returns the character as 0 to
// 255, or -1 when none was read; the stream's state is then what `>>` would
// leave.
int get_formatted(std::istream& is);

} // namespace core_io_impl

#endif
