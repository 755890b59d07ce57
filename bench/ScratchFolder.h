#pragma once

// The benchmark's temporary folder and the folders made and removed in it.

#include <string>

namespace tarnu::bench {

// A fresh folder under $TMPDIR (or /tmp when that is unset or empty), removed
// with everything in it when the object goes, on success and on failure.
class TScratchFolder {
public:
    // Creates <temp dir>/<prefix>XXXXXX with mkdtemp.
    explicit TScratchFolder(const std::string& prefix);

    // Removes the folder; a failure is reported on standard error.
    ~TScratchFolder();

    TScratchFolder(const TScratchFolder&) = delete;
    TScratchFolder& operator=(const TScratchFolder&) = delete;

    const std::string& Path() const { return path_; }

    // The path of the entry named name inside the folder.
    std::string PathOf(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

// Creates the folder path, whose parent must exist.
void MakeFolder(const std::string& path);

// Removes path and everything beneath it; nothing happens when it is missing.
void RemoveTree(const std::string& path);

} // namespace tarnu::bench
