/*
 * Makes a uniquely named folder under the system temporary directory for each TempDir and removes
 * it with all its contents when the TempDir is destroyed. WriteBytes and ReadBytes move whole
 * files as raw bytes and throw on failure, so the test fails. Exists and FilesIn look at entries
 * without following links. FilesIn gathers a folder's regular files into a map ordered by name,
 * and skips or refuses anything else.
 */
#include "tests/support/TempDir.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <stdlib.h>

namespace tarnu::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tarnu-test-XXXXXX").string();
    // mkdtemp replaces the six trailing X characters in place, so pattern must be a writable
    // buffer; on success it holds the new folder's path.
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder");
    path_ = pattern;
}

TempDir::~TempDir() {
    // Errors are ignored here because a destructor must not throw.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush())
        throw std::runtime_error("cannot write " + path);
}

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

bool Exists(const std::string& path) {
    std::error_code ignored;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

std::map<std::string, std::string> FilesIn(const std::string& folder, const std::string& leaveOut,
                                           OtherEntries others) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name == leaveOut)
            continue;
        if (entry.symlink_status().type() == std::filesystem::file_type::regular)
            files[name] = ReadBytes(entry.path().string());
        else if (others == OtherEntries::Refuse)
            throw std::runtime_error(entry.path().string() + " is no regular file");
    }
    return files;
}

} // namespace tarnu::testing
