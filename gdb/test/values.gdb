# gdb commands of the printers' test: stop in kvt_gdb_stop and print main's values, each followed by the lines it must write.
#
# A `# CHECK: ` line holds one line of the output of the print above it, as
# written without its leading "$N = "; the lines of every CHECK in order are
# the whole expected log, compared byte for byte.
set debuginfod enabled off
set pagination off
set confirm off
break kvt_gdb_stop
run
up
set logging overwrite on
set logging redirect on
set logging enabled on
print list
# CHECK: <.31,32,33.> = {31, 32, 33}
print set
# CHECK: {42,41} = {42, 41}
print text
# CHECK: "tulip"
print ch
# CHECK: 'a'
print rec
# CHECK: mk_P(1,"x",2) = {KVT_f1 = 1, KVT_f2 = "x", KVT_f3 = 2}
print none
# CHECK: <..>
print no_set
# CHECK: {}
print quoted
# CHECK: "say "hi"\"
print line_feed
# CHECK: '\n'
print quote
# CHECK: '\''
print escape
# CHECK: '\033'
print records
# CHECK: <.mk_P(2,"nut",120),mk_P(1,"x",2).> = {mk_P(2,"nut",120) = {KVT_f1 = 2, KVT_f2 = "nut", KVT_f3 = 120}, mk_P(1,"x",2) = {KVT_f1 = 1, KVT_f2 = "x", KVT_f3 = 2}}
print tuple
# CHECK: (7,'\?',-7) = {KVT_f1 = 7, KVT_f2 = '\?', KVT_f3 = -7}
print one
# CHECK: ("solo") = {KVT_f1 = "solo"}
print wide
# CHECK: mk_W(1,2,3,4,5,6,7,true) = {KVT_f1 = 1, KVT_f2 = 2, KVT_f3 = 3, KVT_f4 = 4, KVT_f5 = 5, KVT_f6 = 6, KVT_f7 = 7, KVT_f8 = true}
print chars
# CHECK: {'b','a'} = {'b', 'a'}
print lists
# CHECK: <.<.31,32,33.>,<..>.> = {<.31,32,33.> = {31, 32, 33}, <..>}
print rec.KVT_f2
# CHECK: "x"
print letters
# CHECK: <.'x'.> = {120 'x'}
print reals
# CHECK: <.2.50000.> = {2.5}
print wides
# CHECK: <.0.250000.> = {0.25}
print wide_set
# CHECK: {1.50000} = {1.5}
set print elements 2
print list
# CHECK: <.31,32,....> = {31, 32...}
print set
# CHECK: {42,41} = {42, 41...}
print text
# CHECK: "tu"...
set print elements 200
set print pretty on
print rec
# CHECK: mk_P(1,"x",2) = {
# CHECK:   KVT_f1 = 1,
# CHECK:   KVT_f2 = "x",
# CHECK:   KVT_f3 = 2
# CHECK: }
print list
# CHECK: <.31,32,33.> = {31, 32, 33}
set print pretty off
print/r ch
# CHECK: {KVT_f1 = 97 'a'}
print map
# CHECK: [2+>20,1+>10] = {[2] = 20, [1] = 10}
print no_map
# CHECK: []
print map_of_lists
# CHECK: ["x"+><.31,32,33.>] = {["x"] = <.31,32,33.> = {31, 32, 33}}
print maps
# CHECK: <.[2+>20,1+>10],[].> = {[2+>20,1+>10] = {[2] = 20, [1] = 10}, []}
set print elements 1
print map
# CHECK: [2+>20,...] = {[2] = ...}
set print elements 200
python
# Each character's form as the printers show it, against the form that the
# program's KVT_to_string wrote: the same, except that the printers show a code
# with no escape pair and no printable glyph in octal, where the program
# writes the character itself.
import re
forms = gdb.parse_and_eval("code_forms")
sizes = gdb.parse_and_eval("code_form_sizes")
width = forms[0].type.sizeof
written_all = bytes(gdb.selected_inferior().read_memory(forms.address, 256 * width))
octal = 0
for code in range(256):
    shown = str(gdb.parse_and_eval("codes[%d]" % code))
    written = written_all[code * width : code * width + int(sizes[code])]
    digits = re.fullmatch(r"'\\([0-7]{3})'", shown)
    if digits and not 32 <= code < 127 and written == b"'" + bytes([int(digits.group(1), 8)]) + b"'":
        octal += 1
    elif shown.encode("latin-1") != written:
        print("code %d: shown %s, written %r" % (code, shown, written))
print("characters: 256 codes, %d of them in octal" % octal)
end
# CHECK: characters: 256 codes, 154 of them in octal
set logging enabled off
