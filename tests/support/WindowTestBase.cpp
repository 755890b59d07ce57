/*
 * Empties a folder test's folder with std::filesystem: it removes each entry recursively and
 * checks each removal, then checks the iteration itself, then checks that nothing is left.
 */
#include "tests/support/WindowTestBase.h"

#include <QFile>

#include <filesystem>
#include <system_error>

void TFolderWindowTest::EmptyFolder() {
    // encodeName gives the bytes the file system uses, so names that are not UTF-8 survive.
    const std::filesystem::path folder = QFile::encodeName(Folder()).toStdString();
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code removal;
        std::filesystem::remove_all(entry->path(), removal);
        QVERIFY2(!removal,
                 qPrintable(QFile::decodeName(entry->path().c_str()) + QStringLiteral(": ") +
                            QString::fromLocal8Bit(removal.message())));
    }
    QVERIFY2(!error, error.message().c_str());
    QVERIFY(std::filesystem::is_empty(folder, error) && !error);
}
