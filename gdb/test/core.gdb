# gdb commands of the printers' test on a core file, where no function of the program can be called, each print followed by its lines.
# The CHECK lines read as in values.gdb.
set debuginfod enabled off
set pagination off
up
set logging overwrite on
set logging redirect on
set logging enabled on
print list
# CHECK: <.31,32,33.> = {31, 32, 33}
print set
# CHECK: {42,41} = {42, 41}
print chars
# CHECK: {'b','a'} = {'b', 'a'}
print rec
# CHECK: mk_P(1,"x",2) = {KVT_f1 = 1, KVT_f2 = "x", KVT_f3 = 2}
print records
# CHECK: <.mk_P(2,"nut",120),mk_P(1,"x",2).> = {mk_P(2,"nut",120) = {KVT_f1 = 2, KVT_f2 = "nut", KVT_f3 = 120}, mk_P(1,"x",2) = {KVT_f1 = 1, KVT_f2 = "x", KVT_f3 = 2}}
print tuple
# CHECK: (7,'\?',-7) = {KVT_f1 = 7, KVT_f2 = '\?', KVT_f3 = -7}
print map_of_lists
# CHECK: ["x"+><.31,32,33.>] = {["x"] = <.31,32,33.> = {31, 32, 33}}
set logging enabled off
