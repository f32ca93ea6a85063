// Text forms of texts and the character escape table.
#include "core/KVT_text.h"

std::string KVT_string_to_string(const KVT_string& s)
{
    std::string r;
    r.reserve(s.KVT_f1.size() + 2);
    r += '"';
    r += s.KVT_f1;
    r += '"';
    return r;
}

std::string KVT_escape_char(char c)
{
    char e;
    switch (static_cast<unsigned char>(c)) {
    case 7: e = 'a'; break;
    case 8: e = 'b'; break;
    case 9: e = 't'; break;
    case 10: e = 'n'; break;
    case 11: e = 'v'; break;
    case 12: e = 'f'; break;
    case 13: e = 'r'; break;
    case 34: e = '"'; break;
    case 39: e = '\''; break;
    case 63: e = '?'; break;
    case 92: e = '\\'; break;
    default: return std::string(1, c);
    }
    return std::string{'\\', e};
}

std::string KVT_to_string(const KVT_char& c) { return KVT_to_string(c.KVT_f1); }

std::string KVT_to_string(char c)
{
    std::string r = KVT_escape_char(c);
    r.insert(r.begin(), '\'');
    r += '\'';
    return r;
}
