// Out of memory anywhere in a program ends it with one line and exit 1,
// not with an abort: on a thread of its own, or inside the event loop,
// where nothing of the program's can catch it.
#pragma once

// Installs a terminate handler that does so for std::bad_alloc, printing
// "PROGRAM: out of memory"; any other exception still aborts. `program`
// must outlive the process. Qt's own warning of an image it could not
// allocate is left out, as the program's line says it.
void endOnOutOfMemory(const char *program);
