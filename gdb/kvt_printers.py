# gdb pretty-printers for the value runtime: lists, sets, texts, characters and records in their text forms.
#
# Load by hand with `source /path/to/kvt_printers.py`; programs built with the
# runtime also carry this file in their .debug_gdb_scripts section (see
# core/KVT_gdb.cc), which gdb runs when its auto-load safe-path allows it.
#
# A value prints as its text form, followed by its parts for gdb to expand:
#   print list  ->  $1 = <.31,32,33.> = {31, 32, 33}
#   print set   ->  $2 = {42,41} = {42, 41}
#   print rec   ->  $3 = mk_P(1,"x",2) = {KVT_f1 = 1, KVT_f2 = "x", KVT_f3 = 2}
#   print text  ->  $4 = "tulip"
#   print ch    ->  $5 = 'a'
#   print map   ->  $6 = [2+>20,1+>10] = {[2] = 20, [1] = 10}
# The text forms follow `print elements`: past that many elements a list, a
# set or a map shows "..." as its last element (`<.31,32,....>`, `{42,...}`,
# `[2+>20,...]`), and past
# that many characters a text ends in "..." after its closing quote. A set's
# chain is read no further than its count, and a list that runs into a cycle
# (a damaged heap) is cut where it meets a node again, marked the same way.

import re

import gdb
import gdb.printing

# The escape pairs of KVT_escape_char (core/KVT_text.cc), copied because a
# core file has no process to call it in; the gdb_printers test compares the
# form of every code with the one the program itself writes.
_ESCAPES = {
    7: "\\a",
    8: "\\b",
    9: "\\t",
    10: "\\n",
    11: "\\v",
    12: "\\f",
    13: "\\r",
    34: '\\"',
    39: "\\'",
    63: "\\?",
    92: "\\\\",
}

# The constructor name of each record type and the node layout of each
# list and set type, by type name, once asked.
_names = {}
_layouts = {}

# The tag of a record type of any arity.
_RECORD = re.compile(r"^KVTProduct[1-8]<")


def _forget_names(_event=None):
    _names.clear()
    _layouts.clear()


gdb.events.new_objfile.connect(_forget_names)
gdb.events.exited.connect(_forget_names)


def _limit():
    """The `print elements` setting: None when unlimited."""
    try:
        n = gdb.parameter("print elements")
    except gdb.error:
        return 200
    return None if n is None or n <= 0 else n


def _basic(val):
    t = val.type
    if t.code in (gdb.TYPE_CODE_REF, gdb.TYPE_CODE_RVALUE_REF):
        val = val.referenced_value()
    return val, val.type.strip_typedefs().unqualified()


def _offset(struct, name):
    """The byte offset of the field `name` in `struct`, from the debug information."""
    for f in struct.fields():
        if f.name == name:
            return f.bitpos // 8
    raise gdb.error("no field %s in %s" % (name, struct))


def _load(address, t):
    """The object of type `t` at `address`."""
    return gdb.Value(address).cast(t.pointer()).dereference()


def _chain(first, next_offset, cap):
    """The node addresses from `first` along `next`, lazily: at most `cap`, and
    none twice. Yields (address, None) per node, then (None, True) when nodes
    were left out.

    Nodes are read by address and field offset: dereferencing a pointer to a
    class with virtual functions would make gdb look for its run-time type,
    which for some template arguments it cannot name and warns about."""
    link = first.type.strip_typedefs()
    seen = set()
    address = int(first)
    while address != 0:
        if (cap is not None and len(seen) >= cap) or address in seen:
            yield None, True
            return
        seen.add(address)
        yield address, None
        address = int(_load(address + next_offset, link))


def _node_layout(container, link):
    """How a node of a list or set is laid out: the byte offsets of `next` and of
    the element, and the element's type; as described, else as declared."""
    key = container.tag
    if key not in _layouts:
        layout = _described_layout(container, link)
        _layouts[key] = layout if layout is not None else _declared_layout(container)
    return _layouts[key]


def _described_layout(container, link):
    """The node layout from the debug information of the typed node class
    (KVTListNode<T>, KVTSetNode<T>) and its base (core_ln, core_sn); None where
    the program does not describe them. A program that links the runtime as a
    library may describe neither the node classes the library instantiates
    itself (KVTSetNode<int>, KVTSetNode<KVT_char>) nor, with clang, their base."""
    base = link.target().strip_typedefs()
    element = container.template_argument(0)
    template = "KVTListNode" if container.tag.startswith("KVTList<") else "KVTSetNode"
    for name in (element.strip_typedefs().name, element.name):
        try:
            node = gdb.lookup_type("%s<%s>" % (template, name)).strip_typedefs()
        except gdb.error:
            continue
        if node.fields() and base.fields():
            return _offset(base, "next"), _offset(node, "hd"), node["hd"].type
    return None


def _declared_layout(container):
    """The node layout as the classes declare it. The base holds the pointer to
    its virtual functions, then `next`, then 32 bits: a list node's count
    `ref`, a set or map node's index hash. The element is the typed node's one member: it starts where the
    base's data ends, rounded up to the element's alignment (a base with
    virtual functions leaves its tail padding to the derived class), and its
    type is the container's template argument."""
    pointer = gdb.lookup_type("void").pointer().sizeof
    end = 2 * pointer + 4
    element = container.template_argument(0)
    # An element type the program does not describe either has no alignment.
    align = max(element.strip_typedefs().alignof, 1)
    return pointer, (end + align - 1) // align * align, element


def _each_element(val, cap):
    """The element values of a list or set in enumeration order, lazily, as for _chain."""
    val, t = _basic(val)
    first = val["first"]
    next_offset, hd_offset, element = _node_layout(t, first.type.strip_typedefs())
    for address, more in _chain(first, next_offset, cap):
        yield (None, more) if address is None else (_load(address + hd_offset, element), None)


def _elements(val, cap):
    """The element values of a list or set, at most `cap`; and whether more follow."""
    items = []
    for item, more in _each_element(val, cap):
        if more:
            return items, True
        items.append(item)
    return items, False


def _bound(val):
    """How many nodes a container's chain may hold: a set's count, no bound for a list."""
    val, t = _basic(val)
    return int(val["count"]) if t.tag.startswith("KVTSet<") else None


def _std_string_bytes(text, cap):
    """The characters of a KVT_string's std::string, at most `cap`; and whether more follow.

    The std::string of libstdc++ holds a pointer to its characters, then their
    count. The field names come from the debug information when the compiler
    wrote out the class (g++ does); clang leaves it out by default, and then the
    two words are read where that layout puts them."""
    s = text["KVT_f1"]
    try:
        data = int(s["_M_dataplus"]["_M_p"])
        length = int(s["_M_string_length"])
    except gdb.error:
        word = gdb.lookup_type("unsigned long")
        if text.type.strip_typedefs().sizeof != 4 * word.sizeof:
            raise gdb.error("KVT_string: no debug information for its std::string")
        data = int(_load(int(s.address), word))
        length = int(_load(int(s.address) + word.sizeof, word))
    # An object not yet constructed may claim any length: never read past 1 MiB.
    n = min(length, 1 << 20) if cap is None else min(length, cap)
    raw = bytes(gdb.selected_inferior().read_memory(data, n)) if n > 0 else b""
    return raw, n < length


def _decode(raw):
    return raw.decode("utf-8", errors="backslashreplace")


def _arity(record_type):
    """The number of fields of a record type, KVTProduct1<...> to KVTProduct8<...>."""
    tag = record_type.tag or record_type.name
    return int(tag[len("KVTProduct")])


def _record_fields(val, record_type):
    """The fields of a record value, in order, with their names."""
    return [("KVT_f%d" % i, val["KVT_f%d" % i]) for i in range(1, _arity(record_type) + 1)]


def _name_function(record_type):
    """The name of the record's NameFun template argument, as the type's name
    writes it: KVTProduct3<int, KVT_string, int, KVT_mk_P_fun> (clang writes
    &KVT_mk_P_fun)."""
    name = record_type.name or record_type.tag
    inner = name[name.index("<") + 1 : name.rindex(">")]
    depth, start = 0, 0
    for i, c in enumerate(inner):
        if c in "<([":
            depth += 1
        elif c in ">)]":
            depth -= 1
        elif c == "," and depth == 0:
            start = i + 1
    return inner[start:].strip().lstrip("&").strip()


def _call_name_function(record_type, symbol):
    """What the name function returns, called in the live process; None without one.

    The call goes by name and a cast to the function's type, so that a function
    in a library without debug information can be called too. The template
    argument's value is only the second choice: for a function in a shared
    library the debug information of a program cannot give its address (g++
    leaves it out, clang writes one without the library's load address), so it
    is called only where the debug information knows a function at it."""
    try:
        return gdb.parse_and_eval("((const char* (*)())&%s)()" % symbol).string()
    except (gdb.error, RuntimeError):
        pass
    try:
        fun = record_type.template_argument(_arity(record_type))
        block = gdb.block_for_pc(int(fun))
        if block is not None and block.function is not None:
            return fun().string()
    except (gdb.error, RuntimeError):
        pass
    return None


def _constructor_name(record_type):
    """The record's constructor name: what its NameFun template argument returns."""
    symbol = _name_function(record_type)
    if symbol in _names:
        return _names[symbol]
    name = _call_name_function(record_type, symbol)
    if name is None:
        # No live process (a core file, say): the name by the naming rule of
        # constructor-name functions, KVT_ + constructor + _fun.
        base = symbol.split("::")[-1]
        if base == "KVT_constructor_fun":
            return ""
        if base.startswith("KVT_") and base.endswith("_fun"):
            return base[len("KVT_") : -len("_fun")]
        return base
    _names[symbol] = name
    return name


def _joined(items, more):
    """The element forms separated by ",", then "..." when elements were left out."""
    forms = [text_form(v) for v in items]
    if more:
        forms.append("...")
    return ",".join(forms)


def text_form(val):
    """The runtime's text form of a value; gdb's own form for types the runtime gives none."""
    val, t = _basic(val)
    tag = t.tag or ""
    if tag.startswith("KVTList<"):
        items, more = _elements(val, _limit())
        return "<." + _joined(items, more) + ".>"
    if tag.startswith("KVTSet<"):
        cap = _limit()
        count = int(val["count"])
        items, more = _elements(val, count if cap is None else min(cap, count))
        return "{" + _joined(items, more or len(items) < count) + "}"
    if tag.startswith("KVTMap<"):
        return map_text_form(val)
    if _RECORD.match(tag):
        fields = ",".join(text_form(v) for _, v in _record_fields(val, t))
        return "%s(%s)" % (_constructor_name(t), fields)
    if tag == "KVT_string":
        raw, more = _std_string_bytes(val, _limit())
        return '"' + _decode(raw) + '"' + ("..." if more else "")
    if tag == "KVT_char":
        return char_form(int(val["KVT_f1"]) & 0xFF)
    if t.name == "char":
        return char_form(int(val) & 0xFF)
    if t.code == gdb.TYPE_CODE_INT:
        return "%d" % int(val)
    if t.code == gdb.TYPE_CODE_FLT:
        return "%#G" % float(val)
    return val.format_string()


def char_form(code):
    """A character between single quotes: the escape pairs of KVT_escape_char, other
    printable characters as themselves, any other code in octal (\\ooo) so that
    the line stays readable."""
    if code in _ESCAPES:
        inner = _ESCAPES[code]
    elif 32 <= code < 127:
        inner = chr(code)
    else:
        inner = "\\%03o" % code
    return "'" + inner + "'"


class _ValuePrinter:
    """A value of the runtime printed as its text form: a text or a character
    alone; lists, sets and records add their parts."""

    def __init__(self, val):
        self.val = val

    def to_string(self):
        return text_form(self.val)


class _ContainerPrinter(_ValuePrinter):
    """A list or a set: the text form, and the elements as an array."""

    def children(self):
        # gdb itself stops after `print elements` children.
        i = 0
        for item, more in _each_element(self.val, _bound(self.val)):
            if more:
                return
            yield "[%d]" % i, item
            i += 1

    def display_hint(self):
        return "array"


def _map_node_type(map_type):
    """The node class of a map, KVTMapNode<K, V>, spelt as the map's own name is."""
    names = ["KVTMapNode<" + map_type.tag[len("KVTMap<") :]]
    names.append(
        "KVTMapNode<%s, %s>"
        % tuple(map_type.template_argument(i).strip_typedefs().name for i in (0, 1))
    )
    for name in names:
        try:
            return gdb.lookup_type(name)
        except gdb.error:
            pass
    raise gdb.error("No type named %s." % names[0])


def _each_pair(val, cap):
    """The (key, value) pairs of a map in enumeration order, lazily, as for _chain:
    at most `cap` and never more than the map's count."""
    val, t = _basic(val)
    chain = val["pairs_"]
    count = int(chain["count"])
    node = _map_node_type(t)
    hd_offset = _offset(node, "hd")
    pair = node["hd"].type
    bound = count if cap is None else min(cap, count)
    # `next` follows the pointer to the virtual functions, as the set node's
    # base declares it.
    next_offset = gdb.lookup_type("void").pointer().sizeof
    n = 0
    for address, more in _chain(chain["first"], next_offset, bound):
        if address is None:
            yield None, None, True
            return
        hd = _load(address + hd_offset, pair)
        n += 1
        yield hd["first"], hd["second"], None
    if n < count:
        yield None, None, True


def map_text_form(val):
    """A map's text form, "[k1+>v1,k2+>v2]", cut after `print elements` pairs."""
    forms = []
    for key, value, more in _each_pair(val, _limit()):
        if more:
            forms.append("...")
            break
        forms.append(text_form(key) + "+>" + text_form(value))
    return "[" + ",".join(forms) + "]"


class _MapPrinter(_ValuePrinter):
    """A map: its text form, and its pairs for gdb to show as key and value."""

    def children(self):
        for key, value, more in _each_pair(self.val, None):
            if more:
                return
            yield "key", key
            yield "value", value

    def display_hint(self):
        return "map"


class _RecordPrinter(_ValuePrinter):
    """A record: its text form, and its fields."""

    def children(self):
        for name, field in _record_fields(*_basic(self.val)):
            yield name, field


def build_printers():
    printers = gdb.printing.RegexpCollectionPrettyPrinter("kvt_runtime")
    printers.add_printer("KVTList", "^KVTList<.*>$", _ContainerPrinter)
    printers.add_printer("KVTSet", "^KVTSet<.*>$", _ContainerPrinter)
    printers.add_printer("KVTMap", "^KVTMap<.*>$", _MapPrinter)
    printers.add_printer("KVTProduct", _RECORD.pattern + ".*>$", _RecordPrinter)
    printers.add_printer("KVT_string", "^KVT_string$", _ValuePrinter)
    printers.add_printer("KVT_char", "^KVT_char$", _ValuePrinter)
    return printers


def register(objfile=None):
    """Registers the printers for `objfile` (an auto-loading program) or for every program."""
    gdb.printing.register_pretty_printer(objfile, build_printers(), replace=True)


register(gdb.current_objfile())
