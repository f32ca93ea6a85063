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

// Reads one product token. For `it_name` the name or operator is in `KVT_buf`
// (KVT_buf_size characters), terminated by code 0, and the character after it
// is unread. A name too long for the buffer is refused with `it_error`, the
// buffer left empty, and read up to the first character that cannot continue it.
// Never writes a message, allocates or ends the program.
void KVT_fetch_token(std::istream& KVT_is, KVT_input_token_type& KVT_token, char* KVT_buf);

// Equality of two terminated strings.
bool KVT_streq(const char* a, const char* b);

// The seven operator characters % * + - / < >.
bool KVT_isop(char c);

// Read a run of digits (octal: 0 to 9; hexadecimal: 0-9, A-F, a-f) and return
// the value's low 8 bits; the first character that is not a digit stays unread.
char KVT_get_oct(std::istream& KVT_is);
char KVT_get_hex(std::istream& KVT_is);

#endif
