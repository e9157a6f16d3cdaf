// New files written beside the file they are to replace: the writer fills
// the temporary file and renames it over its target only once it is whole.
#pragma once

#include <cstddef>

// Room for a target path the file system accepts and the temporary's
// suffix.
constexpr size_t kTempFilePathMax = 4096 + 32;

// Creates a temporary file in the target's folder and returns its open
// descriptor (write only), with its path in `temp_path`; -1 when none can
// be made. The name is this write's own (the process id and a counter),
// so two writers never share one, even in two processes; it is created
// exclusively and never through a symbolic link.
int temp_file_create(const char* target, char* temp_path, size_t capacity);

// Removes the temporary files of `target` that a write left when its
// process ended before it could rename or remove them (a crash, a kill),
// and the one at the fixed name "<target>.tmp" of earlier builds. The
// temporaries of processes still running are never touched, so a writer
// elsewhere keeps its file. Best effort: nothing is reported.
void temp_file_remove_stale(const char* target);
