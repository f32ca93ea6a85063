// Readers of whole values in their text forms, and the stream operators of the runtime's class types.
#ifndef KVT_READ_H
#define KVT_READ_H

#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/KVT_list.h"
#include "core/KVT_map.h"
#include "core/KVT_prod.h"
#include "core/KVT_set.h"
#include "core/KVT_text.h"
#include "core/core_io.h"

// bool KVT_read(std::istream& s, T& v) reads one value of type T in the form
// that `<<` writes, the saved form, which is KVT_to_string's but for texts
// holding `"` or \ and reals that six digits do not hold (see below). It
// skips blanks before the value (those of the stream's locale, while skipws
// is set, as `>>` does) and between the tokens of a list, set, map or
// record, never inside a number, character or text. The stream's sentry is
// taken once per call, for the whole value: the parts of a list, set, map or
// record, and what a module's reader called for one of them reads through
// KVT_read or the token readers from the same stream, skip their blanks
// without one.
//
// On success it stores the value in `v`, leaves the stream just after the
// value's last character (at the end of input: eofbit, never failbit) and
// returns true. On malformed input it sets failbit, returns false and leaves
// `v` as it was; every node and element made on the way is released. A
// punctuation token that does not fit stays consumed, as the token readers
// consume it; a number, truth value, character or text leaves the character
// that decided the refusal unread; a form nested too deep is refused at its
// first character (see KVT_read_depth_limit below). A stream
// buffer that throws leaves badbit, and the exception goes on when the
// stream's exception mask holds badbit. The element, key, value and field
// types of the lists, sets, maps and records read need default construction
// and assignment.
//
// Which form to read: the one `<<` writes, the saved form. It reads back to a
// value `==` to the one written (a NaN to a NaN, a zero with its sign), which
// writes the same form again; a set reads back in the same enumeration order
// ({3,2,1} is the set that prints {3,2,1}). The saved form is KVT_to_string's
// but in two places: inside a text `"` is written \" and \ is written \\,
// and a real whose six digits do not read back as itself is written in the
// shortest digits that do ("0.1", "1E+300"). A record whose constructor name
// is not one token name (letters, digits, `_`, `'` and the backquote, not
// starting with a digit) never reads back.
//
// KVT_to_string's form reads back too where it equals the saved form: for
// texts without `"` and \, and reals that six digits hold. Otherwise:
// - a real reads back as the nearest value to the six significant digits it
//   shows, which prints the same digits, except for deep subnormals (below
//   about 1E-313, where the type has fewer than six digits left): there the
//   nearest value may print one digit off;
// - a text's form ends at the first `"` after the opening one, but for one
//   written \". So a text holding `"` does not read back as itself: the
//   read either fails (the rest of the form no longer fits) or gives texts
//   without `"` that print the same (<."a","b".> is also the form of the list
//   holding the one text a","b, and reads as the list of the texts a and b);
// - a text's \\ reads as one \, its \" as `"`: "a\\" is the form of the
//   text a\\ and the saved form of the text a\. A \ before any other
//   character stands for itself ("C:\tmp" reads as C:\tmp).
//
// The forms read, and the refusals beside those of the syntax:
// - integers of every width: an optional "-" and decimal digits; refused when
//   out of the type's range. signed char and unsigned char are integers; a
//   plain char is a character;
// - float, double, long double: what "%#G" prints ("-2.50000", "1.23457E+06",
//   "123456."), also without the point ("5") and with a lower-case "e"
//   ("1e+300"); "INF", "-INF", "NAN", "-NAN"; refused when the value is beyond
//   the type's range or too small for its least subnormal;
// - bool: "true" or "false", not followed by a name character;
// - char, KVT_char: "'", one character or a backslash pair as KVT_escape_char
//   gives them (\a \b \t \n \v \f \r \" \' \? \\), "'"; also, as in literals,
//   \ followed by decimal digits (octal) or by x and hexadecimal digits. Every
//   one of the 256 codes' printed forms reads back. The apostrophe itself is
//   written \' only, as its escape form is, so '' and ''' are refused;
// - KVT_string: `"`, any characters but `"` and \ or the pairs \" and \\,
//   which stand for `"` and \, then `"`; a \ before any other character is
//   itself; refused when unterminated;
// - KVTList<T>: "<." items separated by "," ".>", each read as a T; refused on
//   a missing or doubled separator, an unterminated list, a wrong element and
//   a set form;
// - KVTSet<T>: "{" items separated by "," "}", linked in written order, so the
//   set enumerates them as written; refused also on a repeated element (no set
//   prints one);
// - KVTMap<K, V>: "[" pairs "k+>v" separated by "," "]", the key read as a K
//   and the value as a V, kept in written order; refused also on a repeated
//   key and a missing "+>";
// - a record of one to eight fields (KVTProduct1 to KVTProduct8, or a type
//   derived from one): the name (nothing for the empty name of tuples), "(",
//   the fields separated by ",", ")"; refused on another name and on a wrong
//   number of fields.
// Any nesting of these reads, each element through KVT_read of its type. A
// module gives its own type a reader by defining
// `bool KVT_read(std::istream&, MyType&)` beside the type, found by
// argument-dependent lookup as its KVT_to_string is; a module's non-template
// reader for one of its record or list types (a typedef) replaces the
// generic one for that type, inside other values too.

namespace KVT_impl {

// The readers of the scalars, the characters and the texts.
bool read_scalar(std::istream& s, bool& v);
bool read_scalar(std::istream& s, char& v);
bool read_scalar(std::istream& s, signed char& v);
bool read_scalar(std::istream& s, unsigned char& v);
bool read_scalar(std::istream& s, short& v);
bool read_scalar(std::istream& s, unsigned short& v);
bool read_scalar(std::istream& s, int& v);
bool read_scalar(std::istream& s, unsigned& v);
bool read_scalar(std::istream& s, long& v);
bool read_scalar(std::istream& s, unsigned long& v);
bool read_scalar(std::istream& s, long long& v);
bool read_scalar(std::istream& s, unsigned long long& v);
bool read_scalar(std::istream& s, float& v);
bool read_scalar(std::istream& s, double& v);
bool read_scalar(std::istream& s, long double& v);
bool read_scalar(std::istream& s, KVT_char& v);
bool read_scalar(std::istream& s, KVT_string& v);

enum class run_end;
// The numbers that lists and sets of a number type read in place: from where
// an item begins, at most `max` items, each a number as KVT_read reads it
// followed at once by "," (which is taken) or by the closing token `close`
// (taken too, and the run ends closed), all inside the stream buffer's get
// area. Stops before the first item it cannot so read (an item whose blanks,
// numeral or refusal the item's reader must see, or that may go on past the
// get area), or after an item followed by other punctuation. Gives the number
// of items stored at `out`. Only inside a read_of_value on `s`.
int read_numbers(std::istream& s, signed char* out, int max, const char* close, run_end& end);
int read_numbers(std::istream& s, unsigned char* out, int max, const char* close, run_end& end);
int read_numbers(std::istream& s, short* out, int max, const char* close, run_end& end);
int read_numbers(std::istream& s, unsigned short* out, int max, const char* close, run_end& end);
int read_numbers(std::istream& s, int* out, int max, const char* close, run_end& end);
int read_numbers(std::istream& s, unsigned* out, int max, const char* close, run_end& end);
int read_numbers(std::istream& s, long* out, int max, const char* close, run_end& end);
int read_numbers(std::istream& s, unsigned long* out, int max, const char* close, run_end& end);
int read_numbers(std::istream& s, long long* out, int max, const char* close, run_end& end);
int read_numbers(std::istream& s, unsigned long long* out, int max, const char* close, run_end& end);
int read_numbers(std::istream& s, float* out, int max, const char* close, run_end& end);
int read_numbers(std::istream& s, double* out, int max, const char* close, run_end& end);
int read_numbers(std::istream& s, long double* out, int max, const char* close, run_end& end);

} // namespace KVT_impl

// One template for them all, so that a module's own non-template reader for
// one of these types wins in the module's calls. Inside the container readers
// an element of a built-in type is read by this one, as argument-dependent
// lookup finds no module function for a built-in type.
template <class T>
auto KVT_read(std::istream& s, T& v) -> decltype(KVT_impl::read_scalar(s, v))
{
    return KVT_impl::read_scalar(s, v);
}

template <class L, std::enable_if_t<KVT_impl::is_list<L>, int> = 0>
bool KVT_read(std::istream& s, L& v);
template <class S, std::enable_if_t<KVT_impl::is_set<S>, int> = 0>
bool KVT_read(std::istream& s, S& v);
template <class M, std::enable_if_t<KVT_impl::is_map<M>, int> = 0>
bool KVT_read(std::istream& s, M& v);
template <class R, std::enable_if_t<KVT_impl::is_record<R>, int> = 0>
bool KVT_read(std::istream& s, R& v);

// How deep the readers nest. Each list, set, map or record being read is one
// level (a record inside a list is two, a list of integers one), and each
// level takes a few frames of the thread's stack, so a form nested deeper
// than the limit is refused before it can exhaust the stack: at the first
// value that would go one level past the limit the read sets failbit and
// returns false without reading any of that value (only the blanks before
// it, while skipws is set, are skipped), and every enclosing reader returns
// false at once, leaving its value as it was and releasing what it made. The
// stream then stands at that value's first character (with eofbit, beside
// failbit, when the input ends there). A refusal costs time in proportion to
// the characters read up to that point.
//
// The limit counts the levels of every reader running on the thread, whatever
// stream each reads, since it protects the thread's stack: a module's reader
// that reads part of its value from a stream or a string of its own still
// nests on the same stack. It is one setting for the program, not one per
// stream, for that reason and because KVT_from_string reads through a stream
// of its own, which no per-stream setting could reach.
//
// KVT_read_depth_limit(n) sets the limit to `n` levels (n >= 0; 0 refuses
// every list, set, map and record) and returns the one it replaces;
// KVT_read_depth_limit() returns it. A level takes up to about 450 bytes of
// stack in the optimised and debug builds and 1.7 KB under AddressSanitizer,
// so the default leaves most of the default 8 MiB stack in every build. Set
// it while no read runs; the levels are counted per thread, the limit is one
// for all threads.
constexpr int KVT_read_default_depth_limit = 1000;
int KVT_read_depth_limit();
int KVT_read_depth_limit(int levels);

// One value of type T in the whole of `text`, with blanks allowed around it
// and nothing else; otherwise false and `v` unchanged. The text is read where
// it is, through a stream of its own (see text_buf below), not copied. T needs default
// construction and move assignment.
template <class T>
bool KVT_from_string(const std::string& text, T& v);

namespace KVT_impl {

// The punctuation of a bracketed sequence, as one token reader classifies it.
enum class seq_token { open, separator, close, error };

// Reads a bracketed sequence: the opening token, then either the closing
// token at once or items separated by single separators and ended by the
// closing token. `punct(s)` reads one punctuation token and returns its
// seq_token. `close_first` is the first character of the closing token: after
// the opening token the next character (blanks skipped) is looked at, not
// read, to tell an empty sequence from a full one, so no item's form may
// begin with it. `item(s)` reads one item and returns whether it could.
// Returns false, with failbit set, as soon as something does not fit; the
// caller keeps what the items built only when it returns true. This is the
// shape of the list ("<." "," ".>"), set ("{" "," "}") and map ("[" "," "]")
// forms.
template <class Punct, class Item>
bool read_sequence(std::istream& s, Punct&& punct, char close_first, Item&& item);

// Where a run of items read in place stopped: before an item (nothing of it
// read), after an item before its punctuation, or after the closing token.
enum class run_end { at_item, at_punct, closed };

// The same, where `run(s)`, called where an item begins, may first read any
// number of items with their punctuation by itself, as `item` and `punct`
// would read them, and says where it stopped; read_sequence goes on from
// there.
template <class Punct, class Item, class Run>
bool read_sequence(std::istream& s, Punct&& punct, char close_first, Item&& item, Run&& run);

// The element types that lists and sets read through read_numbers: the
// integer and real types (not bool, whose form is a word, nor char, a
// character). No module's reader can stand for them, as argument-dependent
// lookup finds none for a built-in type.
template <class T>
constexpr bool reads_in_place
    = std::is_arithmetic<T>::value && !std::is_same<T, bool>::value && !std::is_same<T, char>::value;

// Sets failbit (which may throw, as the stream's exception mask says) and returns false.
bool refuse(std::istream& s);

// One level of nesting, counted from construction to destruction (also when
// an exception unwinds it). `too_deep()` says whether it goes past
// KVT_read_depth_limit(); the reader then reads nothing and returns
// refuse_too_deep(s).
class read_level {
public:
    read_level();
    read_level(const read_level&) = delete;
    read_level& operator=(const read_level&) = delete;
    ~read_level();
    bool too_deep() const { return too_deep_; }

private:
    bool too_deep_;
};

// Skips the blanks before the value that is one level too deep, as `>>` does,
// then sets failbit and returns false.
bool refuse_too_deep(std::istream& s);

// A stream buffer that reads a string's characters where they are, without a
// copy: the input of KVT_from_string. It seeks within them as an
// istringstream's buffer does (input positions only), puts back only the
// character just read, and writes nothing. The string outlives it, unchanged.
class text_buf : public std::streambuf {
public:
    explicit text_buf(const std::string& text);

protected:
    pos_type seekoff(off_type off, std::ios_base::seekdir dir, std::ios_base::openmode which) override;
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override;
};

// An input stream over a text_buf, with a fresh stream's flags and the global locale.
class text_input {
public:
    explicit text_input(const std::string& text) : buf_(text), stream_(&buf_) {}
    std::istream& stream() { return stream_; }

private:
    text_buf buf_;
    std::istream stream_;
};

} // namespace KVT_impl

// The forms on streams: `std::cout << l` writes the saved form of `l` (see
// above: KVT_to_string(l) but for texts holding `"` or \ and reals that six
// digits do not hold), and `std::cin >> l` reads it with KVT_read (failbit on
// malformed input). These are
// templates over the whole type (a list, a set, a map or a record, or a type
// derived from one), so a module's own operator for one of its types, or its
// own template over KVTList<T>, KVTSet<T>, KVTMap<K, V> or a record template,
// is chosen before them.
template <class L, std::enable_if_t<KVT_impl::is_list<L>, int> = 0>
std::ostream& operator<<(std::ostream& o, const L& v);
template <class L, std::enable_if_t<KVT_impl::is_list<L>, int> = 0>
std::istream& operator>>(std::istream& i, L& v);
template <class S, std::enable_if_t<KVT_impl::is_set<S>, int> = 0>
std::ostream& operator<<(std::ostream& o, const S& v);
template <class S, std::enable_if_t<KVT_impl::is_set<S>, int> = 0>
std::istream& operator>>(std::istream& i, S& v);
template <class M, std::enable_if_t<KVT_impl::is_map<M>, int> = 0>
std::ostream& operator<<(std::ostream& o, const M& v);
template <class M, std::enable_if_t<KVT_impl::is_map<M>, int> = 0>
std::istream& operator>>(std::istream& i, M& v);
template <class R, std::enable_if_t<KVT_impl::is_record<R>, int> = 0>
std::ostream& operator<<(std::ostream& o, const R& v);
template <class R, std::enable_if_t<KVT_impl::is_record<R>, int> = 0>
std::istream& operator>>(std::istream& i, R& v);
// Texts and characters: "t" and 'c', a text with `"` and \ escaped.
template <class V,
    std::enable_if_t<std::is_same<V, KVT_string>::value || std::is_same<V, KVT_char>::value, int> = 0>
std::ostream& operator<<(std::ostream& o, const V& v);
template <class V,
    std::enable_if_t<std::is_same<V, KVT_string>::value || std::is_same<V, KVT_char>::value, int> = 0>
std::istream& operator>>(std::istream& i, V& v);

// Definitions.

namespace KVT_impl {

// Skips blanks as `>>` does and returns the next character, unread, or
// traits::eof() (with eofbit and failbit set) when there is none.
int peek_after_blanks(std::istream& s);

template <class Punct, class Item>
bool read_sequence(std::istream& s, Punct&& punct, char close_first, Item&& item)
{
    return read_sequence(s, punct, close_first, item, [](std::istream&) { return run_end::at_item; });
}

template <class Punct, class Item, class Run>
bool read_sequence(std::istream& s, Punct&& punct, char close_first, Item&& item, Run&& run)
{
    const core_io_impl::read_of_value value(s);
    if (!value) {
        return refuse(s);
    }
    const read_level level;
    if (level.too_deep()) {
        return refuse_too_deep(s);
    }
    if (punct(s) != seq_token::open) {
        return refuse(s);
    }
    const int c = peek_after_blanks(s);
    if (c == std::char_traits<char>::eof()) {
        return refuse(s);
    }
    if (c == static_cast<unsigned char>(close_first)) {
        return punct(s) == seq_token::close || refuse(s);
    }
    for (;;) {
        const run_end stop = run(s);
        if (stop == run_end::closed) {
            return true;
        }
        if (stop == run_end::at_item && !item(s)) {
            return refuse(s);
        }
        switch (punct(s)) {
        case seq_token::separator: break;
        case seq_token::close: return true;
        default: return refuse(s);
        }
    }
}

// Reads one punctuation token with `read` (input_ListToken, input_SetToken,
// input_MapToken) and classifies it by the reader's own opening, closing and
// separator tokens; every other token is an error.
template <class Token>
seq_token sequence_punct(
    std::istream& s, void (*read)(std::istream&, Token&), Token open, Token close, Token separator)
{
    Token t{};
    read(s, t);
    return t == open     ? seq_token::open
        : t == close     ? seq_token::close
        : t == separator ? seq_token::separator
                         : seq_token::error;
}

inline seq_token list_punct(std::istream& s)
{
    return sequence_punct(s, input_ListToken, lt_open_list, lt_close_list, lt_enumeration_separator);
}

inline seq_token set_punct(std::istream& s)
{
    return sequence_punct(s, input_SetToken, st_open_set, st_close_set, st_enumeration_separator);
}

inline seq_token map_punct(std::istream& s)
{
    return sequence_punct(s, input_MapToken, mt_open_map, mt_close_map, mt_enumeration_separator);
}

// A run for read_sequence: the numbers read_numbers reads in place, each
// handed to `store`, in batches; for other element types no run.
template <class T, class Store>
auto number_run(const char* close, Store&& store)
{
    if constexpr (reads_in_place<T>) {
        return [close, &store](std::istream& s) {
            constexpr int batch = 64;
            T got[batch];
            for (;;) {
                run_end end = run_end::at_item;
                const int n = read_numbers(s, got, batch, close, end);
                for (int i = 0; i < n; ++i) {
                    store(std::move(got[i]));
                }
                if (n < batch || end != run_end::at_item) {
                    return end;
                }
            }
        };
    } else {
        static_cast<void>(close);
        static_cast<void>(store);
        return [](std::istream&) { return run_end::at_item; };
    }
}

// Reads the product punctuation token `want`.
bool read_punct(std::istream& s, KVT_input_token_type want);
// Reads the constructor name `name`; the empty name of tuples reads nothing.
bool read_cons(std::istream& s, const char* name);

} // namespace KVT_impl

// The nodes are linked at the back as the items come, so the list keeps the
// written order; when a read fails, `r` releases the ones made so far. Each
// element is moved into its node (made around an empty element, as the
// node's constructor copies), so that a list of sets nested deep is not
// copied once per level.
template <class L, std::enable_if_t<KVT_impl::is_list<L>, int>>
bool KVT_read(std::istream& s, L& v)
{
    using T = KVT_impl::list_element<L>;
    KVTList<T> r;
    core_ln** tail = &r.first;
    const auto link = [&tail](T&& x) {
        auto* const node = new KVTListNode<T>(T());
        *tail = node;
        tail = &node->next;
        node->hd = std::move(x);
    };
    const auto item = [&link](std::istream& is) {
        T x;
        if (!KVT_read(is, x)) {
            return false;
        }
        link(std::move(x));
        return true;
    };
    if (!KVT_impl::read_sequence(s, KVT_impl::list_punct, '.', item, KVT_impl::number_run<T>(".>", link))) {
        return false;
    }
    static_cast<KVTList<T>&>(v) = std::move(r);
    return true;
}

// The elements are inserted from the last written to the first, through the
// set's own insert, so that the set enumerates them as written. An element
// that is already there leaves the count as it was: a repeated element, which
// no set prints, is refused. Each element is moved into its node, as in the
// list reader, so that sets of sets nested deep are not copied once per level.
template <class S, std::enable_if_t<KVT_impl::is_set<S>, int>>
bool KVT_read(std::istream& s, S& v)
{
    using T = KVT_impl::set_element<S>;
    std::vector<T> items;
    const auto keep = [&items](T&& x) { items.push_back(std::move(x)); };
    const auto item = [&keep](std::istream& is) {
        T x;
        if (!KVT_read(is, x)) {
            return false;
        }
        keep(std::move(x));
        return true;
    };
    if (!KVT_impl::read_sequence(s, KVT_impl::set_punct, '}', item, KVT_impl::number_run<T>("}", keep))) {
        return false;
    }
    KVTSet<T> r;
    for (auto i = items.rbegin(); i != items.rend(); ++i) {
        const int before = r.count;
        std::unique_ptr<KVTSetNode<T>> node(new KVTSetNode<T>(T()));
        node->hd = std::move(*i);
        r.insert(node.release());
        if (r.count == before) {
            return KVT_impl::refuse(s);
        }
    }
    static_cast<KVTSet<T>&>(v) = std::move(r);
    return true;
}

// Reads "[k1+>v1,k2+>v2]" (blanks allowed between the tokens, and between the
// "+" and ">" of "+>"), each key through KVT_read of K and each value through
// KVT_read of V. The pairs are linked at the back of the chain as they come,
// so the map enumerates them as written and reads back from its own form as
// the map that prints it. Refused, as KVT_read refuses (failbit, `v` as it
// was, nothing kept), on a repeated key (no map prints one), a missing "+>",
// a missing or doubled ",", an unterminated map, and a key or value that does
// not read.
template <class M, std::enable_if_t<KVT_impl::is_map<M>, int>>
bool KVT_read(std::istream& s, M& v)
{
    using K = KVT_impl::map_key<M>;
    using V = KVT_impl::map_value<M>;
    // The pairs go first into `reversed` as they come, each key looked up
    // (through the index once there are enough); then the chain is turned
    // round, so that the map enumerates them as written.
    KVTMap<K, V> reversed;
    auto& pairs = KVT_impl::map_pairs::of(reversed);
    const auto item = [&reversed, &pairs](std::istream& is) {
        K k;
        if (!KVT_read(is, k) || pairs.find_node(k) != nullptr) {
            return false;
        }
        MapToken t = mt_error;
        input_MapToken(is, t);
        V x;
        if (t != mt_maps_to || !KVT_read(is, x)) {
            return false;
        }
        reversed.put(k, std::move(x));
        return true;
    };
    if (!KVT_impl::read_sequence(s, KVT_impl::map_punct, ']', item)) {
        return false;
    }
    pairs.reverse_chain();
    static_cast<KVTMap<K, V>&>(v) = std::move(reversed);
    return true;
}

template <class R, std::enable_if_t<KVT_impl::is_record<R>, int>>
bool KVT_read(std::istream& s, R& v)
{
    using KVT_impl::read_punct;
    const core_io_impl::read_of_value value(s);
    if (!value) {
        return KVT_impl::refuse(s);
    }
    const KVT_impl::read_level level;
    if (level.too_deep()) {
        return KVT_impl::refuse_too_deep(s);
    }
    R r;
    bool ok = KVT_impl::read_cons(s, KVT_impl::record_shape<KVT_impl::record_of<R>>::name())
        && read_punct(s, it_open_paren);
    bool first = true;
    std::apply(
        [&](auto&... field) {
            ((ok = ok && (first || read_punct(s, it_comma)) && KVT_read(s, field), first = false), ...);
        },
        KVT_impl::fields(r));
    if (!ok || !read_punct(s, it_close_paren)) {
        return KVT_impl::refuse(s);
    }
    v = std::move(r);
    return true;
}

template <class T>
bool KVT_from_string(const std::string& text, T& v)
{
    KVT_impl::text_input in(text);
    std::istream& s = in.stream();
    T r;
    if (!KVT_read(s, r)) {
        return false;
    }
    if (KVT_impl::peek_after_blanks(s) != std::char_traits<char>::eof()) {
        return false;
    }
    v = std::move(r);
    return true;
}

template <class L, std::enable_if_t<KVT_impl::is_list<L>, int>>
std::ostream& operator<<(std::ostream& o, const L& v)
{
    return o << KVT_impl::saved_form(static_cast<const KVT_impl::list_of<L>&>(v));
}
template <class L, std::enable_if_t<KVT_impl::is_list<L>, int>>
std::istream& operator>>(std::istream& i, L& v)
{
    KVT_read(i, v);
    return i;
}
template <class S, std::enable_if_t<KVT_impl::is_set<S>, int>>
std::ostream& operator<<(std::ostream& o, const S& v)
{
    return o << KVT_impl::saved_form(static_cast<const KVT_impl::set_of<S>&>(v));
}
template <class S, std::enable_if_t<KVT_impl::is_set<S>, int>>
std::istream& operator>>(std::istream& i, S& v)
{
    KVT_read(i, v);
    return i;
}
template <class M, std::enable_if_t<KVT_impl::is_map<M>, int>>
std::ostream& operator<<(std::ostream& o, const M& v)
{
    return o << KVT_impl::saved_form(static_cast<const KVT_impl::map_of<M>&>(v));
}
template <class M, std::enable_if_t<KVT_impl::is_map<M>, int>>
std::istream& operator>>(std::istream& i, M& v)
{
    KVT_read(i, v);
    return i;
}
template <class R, std::enable_if_t<KVT_impl::is_record<R>, int>>
std::ostream& operator<<(std::ostream& o, const R& v)
{
    return o << KVT_impl::saved_form(v);
}
template <class R, std::enable_if_t<KVT_impl::is_record<R>, int>>
std::istream& operator>>(std::istream& i, R& v)
{
    KVT_read(i, v);
    return i;
}
template <class V,
    std::enable_if_t<std::is_same<V, KVT_string>::value || std::is_same<V, KVT_char>::value, int>>
std::ostream& operator<<(std::ostream& o, const V& v)
{
    return o << KVT_impl::saved_form(v);
}
template <class V,
    std::enable_if_t<std::is_same<V, KVT_string>::value || std::is_same<V, KVT_char>::value, int>>
std::istream& operator>>(std::istream& i, V& v)
{
    KVT_read(i, v);
    return i;
}

#endif
