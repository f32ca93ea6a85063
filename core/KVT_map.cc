// The reader of map punctuation.
#include "core/KVT_map.h"

void input_MapToken(std::istream& s, MapToken& t)
{
    char c = 0;
    s >> c;
    switch (c) {
    case '[': t = mt_open_map; break;
    case ']': t = mt_close_map; break;
    case ',': t = mt_enumeration_separator; break;
    case '+': {
        char d = 0;
        s >> d;
        t = d == '>' ? mt_maps_to : mt_error;
        break;
    }
    default: t = mt_error; break;
    }
}
