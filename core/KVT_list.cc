// The reader of list punctuation.
#include "core/KVT_list.h"

#include "core/core_io.h"

// Decides a token from its first character, reading a second only after "<" or ".".
void input_ListToken(std::istream& s, ListToken& t)
{
    const int c = core_io_impl::get_formatted(s);
    // Stands unless a whole token matches: "<>" and ".." both stay lt_error.
    t = lt_error;
    if (c == ',') {
        t = lt_enumeration_separator;
    } else if (c == '<' || c == '.') {
        const int d = core_io_impl::get_formatted(s);
        if (c == '<' && d == '.') {
            t = lt_open_list;
        } else if (c == '.' && d == '>') {
            t = lt_close_list;
        }
    }
}
