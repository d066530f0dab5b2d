// Helpers the design-grid generators share: a pool that hands grid cells to one searcher per
// thread, and the writers of a generated table's rows.
#pragma once

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

namespace gridsearch
{
// Runs work(searcher, cell) for every cell, on up to four threads with a searcher each.
template <class Searcher, class Work>
void parallel(int32_t count, Work work)
{
    std::atomic<int32_t> next{0};
    const unsigned threads = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    std::vector<std::thread> pool;
    for (unsigned t = 0; t < threads; ++t)
        pool.emplace_back(
            [&]
            {
                Searcher s;
                for (int32_t c = next++; c < count; c = next++) work(s, c);
            });
    for (auto& t : pool) t.join();
}

// One table as a braced initialiser, a row of rowLength values per line.
inline void writeRows(FILE* out, const char* name, const int32_t* v, int32_t cells,
                      int32_t rowLength)
{
    std::fprintf(out, "    // %s\n    {\n", name);
    for (int32_t row = 0; row < cells / rowLength; ++row)
    {
        std::fprintf(out, "        ");
        for (int32_t k = 0; k < rowLength; ++k) std::fprintf(out, "%d, ", v[row * rowLength + k]);
        std::fprintf(out, "\n");
    }
    std::fprintf(out, "    },\n");
}

inline void writeRows(FILE* out, const char* name, const float* v, int32_t cells, int32_t rowLength)
{
    std::fprintf(out, "    // %s\n    {\n", name);
    for (int32_t row = 0; row < cells / rowLength; ++row)
    {
        std::fprintf(out, "        ");
        for (int32_t k = 0; k < rowLength; ++k)
        {
            char text[32];
            std::snprintf(text, sizeof text, "%.9g", v[row * rowLength + k]);
            std::fprintf(out, "%s%sf, ", text, std::strpbrk(text, ".e") ? "" : ".0");
        }
        std::fprintf(out, "\n");
    }
    std::fprintf(out, "    },\n");
}
} // namespace gridsearch
