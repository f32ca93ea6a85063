# gdb commands of the printers' test on a core file: no process to call the constructor-name function.
set debuginfod enabled off
set pagination off
up
set logging overwrite on
set logging redirect on
set logging enabled on
print list
print rec
print records
print tuple
print map_of_lists
set logging enabled off
