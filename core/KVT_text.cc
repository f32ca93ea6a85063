// Text forms of texts and characters, and the character escape table.
#include "core/KVT_text.h"

std::string KVT_string_to_string(const KVT_string& s)
{
    std::string r;
    r.reserve(s.KVT_f1.size() + 2);
    KVT_impl::append_form(KVT_impl::form_tag{}, r, s);
    return r;
}

namespace {

// The letter after the backslash of the character's escape pair, or 0 for a
// character that stands for itself.
char escape_letter(char c)
{
    switch (static_cast<unsigned char>(c)) {
    case 7: return 'a';
    case 8: return 'b';
    case 9: return 't';
    case 10: return 'n';
    case 11: return 'v';
    case 12: return 'f';
    case 13: return 'r';
    case 34: return '"';
    case 39: return '\'';
    case 63: return '?';
    case 92: return '\\';
    default: return 0;
    }
}

} // namespace

std::string KVT_escape_char(char c)
{
    const char e = escape_letter(c);
    if (e == 0) {
        return std::string(1, c);
    }
    return std::string{'\\', e};
}

void KVT_impl::append_quoted(std::string& out, char c)
{
    const char e = escape_letter(c);
    if (e == 0) {
        const char form[3] = {'\'', c, '\''};
        out.append(form, sizeof form);
    } else {
        const char form[4] = {'\'', '\\', e, '\''};
        out.append(form, sizeof form);
    }
}

void KVT_impl::append_saved_text(std::string& out, const std::string& s)
{
    out += '"';
    std::size_t from = 0;
    for (std::size_t at = s.find_first_of("\"\\"); at != std::string::npos;
         from = at + 1, at = s.find_first_of("\"\\", from)) {
        out.append(s, from, at - from);
        out += '\\';
        out += s[at];
    }
    out.append(s.data() + from, s.size() - from);
    out += '"';
}
