/*
 * Makes a unique scratch folder with mkdtemp and removes it, with its contents, when the object is
 * destroyed. MakeFolder and RemoveTree create and remove folders inside it and throw TBenchError
 * on failure.
 */
#include "ScratchFolder.h"

#include "BenchError.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <system_error>
#include <vector>

namespace tarnu::bench {

TScratchFolder::TScratchFolder(const std::string& prefix) {
    const char* tempDir = std::getenv("TMPDIR");
    // An empty TMPDIR counts as unset, so the pattern becomes "/tmp/<prefix>XXXXXX".
    std::string pattern = (tempDir != nullptr && *tempDir != '\0') ? tempDir : "/tmp";
    pattern += "/" + prefix + "XXXXXX";
    // mkdtemp fills in the X's in place, so it needs a writable copy.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (::mkdtemp(name.data()) == nullptr)
        ThrowSystemError("cannot create a temporary folder", pattern);
    path_ = name.data();
}

TScratchFolder::~TScratchFolder() {
    std::error_code error;
    // The error_code overload keeps the destructor from throwing; the failure is only printed.
    std::filesystem::remove_all(path_, error);
    if (error)
        std::fprintf(stderr, "tarnu-bench: cannot remove '%s': %s\n", path_.c_str(),
                     error.message().c_str());
}

void MakeFolder(const std::string& path) {
    // mkdir fails with EEXIST on an existing path, so this throws rather than reusing a folder.
    if (::mkdir(path.c_str(), 0755) != 0)
        ThrowSystemError("cannot create the folder", path);
}

void RemoveTree(const std::string& path) {
    std::error_code error;
    std::filesystem::remove_all(path, error);
    if (error)
        throw TBenchError("cannot remove '" + path + "': " + error.message());
}

} // namespace tarnu::bench
