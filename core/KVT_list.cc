// The reader of list punctuation.
#include "core/KVT_list.h"

void input_ListToken(std::istream& s, ListToken& t)
{
    char c = 0;
    s >> c;
    t = lt_error;
    if (c == ',') {
        t = lt_enumeration_separator;
    } else if (c == '<' || c == '.') {
        char d = 0;
        s >> d;
        if (c == '<' && d == '.') {
            t = lt_open_list;
        } else if (c == '.' && d == '>') {
            t = lt_close_list;
        }
    }
}
