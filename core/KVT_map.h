// The map punctuation tokens: "[", "]", "," and "+>".
#ifndef KVT_MAP_H
#define KVT_MAP_H

#include <istream>

enum MapToken {
    mt_error = 0,
    mt_open_map = 1,
    mt_close_map = 2,
    mt_enumeration_separator = 3,
    mt_maps_to = 4
};

void input_MapToken(std::istream& s, MapToken& t);

#endif
