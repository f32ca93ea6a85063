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
set logging enabled off
