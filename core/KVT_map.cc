// The reader of map punctuation.
#include "core/KVT_map.h"

#include "core/core_io.h"

// Turns the next one or two characters of `s` into one token, with `mt_error` for whatever fits
// none.
void input_MapToken(std::istream& s, MapToken& t)
{
    switch (core_io_impl::get_formatted(s)) {
    case '[': t = mt_open_map; break;
    case ']': t = mt_close_map; break;
    case ',': t = mt_enumeration_separator; break;
    // Needs a second read: "+," gives `mt_error`, and the ',' is not put back here.
    case '+': t = core_io_impl::get_formatted(s) == '>' ? mt_maps_to : mt_error; break;
    default: t = mt_error; break;
    }
}
