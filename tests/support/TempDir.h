#pragma once

// A fresh folder for one test, removed with everything in it afterwards, and
// small helpers to put bytes into files and take them out again.

#include <map>
#include <string>

namespace tarnu::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::string& Path() const { return path_; }
    // The path of a name inside the folder.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytes(const std::string& path);
bool Exists(const std::string& path);

// What FilesIn does with an entry that is no regular file (a folder, a link, a
// FIFO): a folder where pieces go holds none, one that a test filled with
// obstacles does.
enum class OtherEntries { Refuse, Skip };

// Every regular file of the folder but the one named leaveOut, by name, with
// its bytes. Refused other entries throw, which fails the test.
std::map<std::string, std::string> FilesIn(const std::string& folder,
                                           const std::string& leaveOut = {},
                                           OtherEntries others = OtherEntries::Refuse);

} // namespace tarnu::testing
