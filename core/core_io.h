// The product token reader: names, operators and parentheses, and numeric escape digits.
#ifndef CORE_IO_H
#define CORE_IO_H

#include <istream>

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
// that cannot continue it. Never writes a message, allocates or ends the program.
void KVT_fetch_token(std::istream& KVT_is, KVT_input_token_type& KVT_token, char* KVT_buf);

// Equality of two terminated strings.
bool KVT_streq(const char* a, const char* b);

// Read a run of digits (octal: 0 to 9; hexadecimal: 0-9, A-F, a-f) and return
// the value's low 8 bits; the first character that is not a digit stays unread.
char KVT_get_oct(std::istream& KVT_is);
char KVT_get_hex(std::istream& KVT_is);

// The reader's own helpers, shared by the punctuation readers. They live in
// this namespace so that a module built as one unit may have global functions
// of the same names.
namespace core_io_impl {

// Reads one character as formatted extraction of a `char` does (`is >> c`):
// through the stream's sentry, so blanks of the stream's locale are skipped
// while skipws is set, then from the stream buffer. Returns the character as
// 0 to 255, or -1 when none was read; the stream's state is then what `>>`
// would leave.
int get_formatted(std::istream& is);

} // namespace core_io_impl

#endif
