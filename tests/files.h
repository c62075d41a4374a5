// A host file's bytes, read and written whole: for the tests, the fuzz
// targets and the runs of the real program alike.
#ifndef LOMSAP_TEST_FILES_H
#define LOMSAP_TEST_FILES_H

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace files {

// The file's bytes; empty when it cannot be read.
inline std::string slurp(const std::filesystem::path &p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The file made or emptied to hold bytes, its directories made first.
inline void spit(const std::filesystem::path &p, const std::string &bytes)
{
    if (p.has_parent_path())
        std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace files

#endif
