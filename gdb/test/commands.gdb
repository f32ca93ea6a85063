# gdb commands of the printers' test: stop in kvt_gdb_stop, then print main's values into the log file.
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
print set
print text
print ch
print rec
print none
print no_set
print quoted
print line_feed
print quote
print escape
print records
print tuple
print chars
print lists
print rec.KVT_f2
set print elements 2
print list
print set
print text
set print elements 200
set print pretty on
print rec
print list
set print pretty off
print/r ch
print map
print no_map
print map_of_lists
print maps
set print elements 1
print map
set print elements 200
set logging enabled off
