# gdb commands of the printers' test on the one-unit program: each node layout as declared, beside the one its debug information describes.
# The CHECK lines read as in values.gdb.
set debuginfod enabled off
set pagination off
set confirm off
break kvt_gdb_stop
run
up
set logging overwrite on
set logging redirect on
set logging enabled on
python
def layout_form(layout):
    return "next %d, element %d of %d bytes" % (layout[0], layout[1], layout[2].sizeof)
for name in ("list", "set", "records", "chars", "lists", "letters", "reals", "wides", "wide_set"):
    value = gdb.parse_and_eval(name)
    container = value.type.strip_typedefs().unqualified()
    declared = _declared_layout(container)
    described = _described_layout(container, value["first"].type.strip_typedefs())
    if described is None:
        print("%s: %s, not described" % (name, layout_form(declared)))
    elif described[:2] == declared[:2] and str(described[2]) == str(declared[2]):
        print("%s: %s, as described" % (name, layout_form(declared)))
    else:
        print("%s: %s, described as %s" % (name, layout_form(declared), layout_form(described)))
end
# CHECK: list: next 8, element 20 of 4 bytes, as described
# CHECK: set: next 8, element 20 of 4 bytes, as described
# CHECK: records: next 8, element 24 of 48 bytes, as described
# CHECK: chars: next 8, element 20 of 1 bytes, as described
# CHECK: lists: next 8, element 24 of 8 bytes, as described
# CHECK: letters: next 8, element 20 of 1 bytes, as described
# CHECK: reals: next 8, element 24 of 8 bytes, as described
# CHECK: wides: next 8, element 32 of 16 bytes, as described
# CHECK: wide_set: next 8, element 32 of 16 bytes, as described
set logging enabled off
