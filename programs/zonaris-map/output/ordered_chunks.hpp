// Long text files formatted on several threads and written in order: the
// text is cut into chunks, each formatted on its own, a window of them at a
// time, so that the bytes never depend on the number of threads and only one
// window's text is held in memory, however large the file.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>

namespace zmap {

// Appends the text of chunk `chunk` to `text`, which is empty on entry.
using ChunkFormatter = std::function<void(std::size_t chunk, std::string& text)>;

// Formats chunks 0 .. chunks-1 on up to `threads` threads (fewer when a
// thread cannot be started, down to this one alone) and writes their texts to
// `file` in chunk order. An exception from `format` is rethrown here once the
// other threads have stopped; a write error stops the writing and is left in
// the file's error indicator, for RunFolder::close to report.
void write_chunks_in_order(std::FILE* file, std::size_t chunks, unsigned threads,
                           const ChunkFormatter& format);

}  // namespace zmap
