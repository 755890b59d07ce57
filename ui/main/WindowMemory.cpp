/*
 * Keeps the main window's TWindowMemory in a per-user INI file through QSettings and reads it
 * back. RecallWindowMemory turns the file's status and the outcome of ReadValues into Recalled,
 * Unreadable or Damaged, giving default memory for the last two. A missing key leaves its default,
 * but any key present in the wrong form rejects the whole file. KeepWindowMemory writes every key
 * as text: ways and encodings by name, flags as true or false, numbers in decimal, the forms
 * ReadValues accepts. ForgetWindowMemory clears the file and removes it.
 */
#include "ui/main/WindowMemory.h"

#include <QFile>
#include <QSettings>

#include <array>
#include <optional>
#include <utility>

namespace {

// Where QSettings keeps the window's memory: the user's configuration folder.
QSettings Settings() {
    // Every call opens a new QSettings on the same file; the organisation and application names
    // choose its path under the user's configuration folder.
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("tarnu"),
                     QStringLiteral("tarnu"));
}

// The ways by the names the file gives them: names, not numbers, so that a
// user who reads the file knows them.
constexpr std::array<std::pair<tarnu::TPieceWay, const char*>, 3> WayNames = {
    {{tarnu::TPieceWay::Marker, "marker"},
     {tarnu::TPieceWay::Chapters, "chapters"},
     {tarnu::TPieceWay::Pattern, "pattern"}}};

// Empty for a way not in the table; ReadValues treats an empty way as absent, so such a way reads
// back as the default.
QString WayName(tarnu::TPieceWay way) {
    for (const auto& [known, name] : WayNames)
        if (known == way)
            return QLatin1String(name);
    return {};
}

// An exact, case-sensitive match; any other text is no way.
std::optional<tarnu::TPieceWay> WayNamed(const QString& text) {
    for (const auto& [way, name] : WayNames)
        if (text == QLatin1String(name))
            return way;
    return std::nullopt;
}

// The encodings by the names the file gives them; "auto" (the source's) and
// "source" (the pieces') stand for none chosen.
constexpr std::array<std::pair<tarnu::TSourceEncoding, const char*>, 5> EncodingNames = {
    {{tarnu::TSourceEncoding::Utf8, "UTF-8"},
     {tarnu::TSourceEncoding::Gb18030, "GB18030"},
     {tarnu::TSourceEncoding::Big5, "Big5"},
     {tarnu::TSourceEncoding::Utf16Le, "UTF-16LE"},
     {tarnu::TSourceEncoding::Utf16Be, "UTF-16BE"}}};

// none is the file's word for no choice, and is also written for an encoding not in the table.
QString EncodingChoiceName(std::optional<tarnu::TSourceEncoding> encoding, const char* none) {
    if (encoding)
        for (const auto& [known, name] : EncodingNames)
            if (known == *encoding)
                return QLatin1String(name);
    return QLatin1String(none);
}

// Reads the values of the settings into the memory, each only when it is
// there; false at the first one the window cannot take.
bool ReadValues(const QSettings& settings, TWindowMemory& memory) {
    // An absent key leaves the field as it was; a present key must hold a single string, and any
    // other type fails the file.
    const auto text = [&](const char* key, QString& into) {
        const QVariant value = settings.value(QLatin1String(key));
        if (!value.isValid())
            return true;
        if (value.typeId() != QMetaType::QString)
            return false;
        into = value.toString();
        return true;
    };
    const auto flag = [&](const char* key, bool& into) {
        const QString value = settings.value(QLatin1String(key)).toString();
        // Only an absent key is passed over; a present but empty value fails the true-or-false
        // test below.
        if (value.isEmpty() && !settings.contains(QLatin1String(key)))
            return true;
        if (value != QLatin1String("true") && value != QLatin1String("false"))
            return false;
        into = value == QLatin1String("true");
        return true;
    };
    // Reads the text as an unsigned decimal within least to most: a groupSize of 0 fails with
    // least 1. The target type comes from the reference, so one lambda fills fields of different
    // types.
    const auto count = [&](const char* key, auto& into, unsigned long long least,
                           unsigned long long most) {
        if (!settings.contains(QLatin1String(key)))
            return true;
        bool ok = false;
        const qulonglong value = settings.value(QLatin1String(key)).toString().toULongLong(&ok);
        if (!ok || value < least || value > most)
            return false;
        into = static_cast<std::remove_reference_t<decltype(into)>>(value);
        return true;
    };

    QString way;
    if (!text("way", way))
        return false;
    // An empty or absent way keeps the default way.
    if (!way.isEmpty()) {
        const std::optional<tarnu::TPieceWay> named = WayNamed(way);
        if (!named)
            return false;
        memory.Way = *named;
    }
    // An encoding's key: its name, or `none` for no choice; false for any other.
    const auto encoding = [&](const char* key, const char* none,
                              std::optional<tarnu::TSourceEncoding>& into) {
        QString name;
        if (!text(key, name))
            return false;
        // An absent key keeps the default; a present but empty one goes on and fails, because
        // empty matches neither none nor any name.
        if (name.isEmpty() && !settings.contains(QLatin1String(key)))
            return true;
        if (name == QLatin1String(none)) {
            into.reset();
            return true;
        }
        for (const auto& [known, knownName] : EncodingNames)
            if (name == QLatin1String(knownName)) {
                into = known;
                return true;
            }
        return false;
    };
    // The && chain stops at the first key that fails, and the caller then drops the part of the
    // memory already filled.
    return encoding("sourceEncoding", "auto", memory.Options.SourceEncoding) &&
           encoding("outputEncoding", "source", memory.Options.OutputEncoding) &&
           text("marker", memory.MarkerText) && text("pattern", memory.PatternText) &&
           flag("numberBeforeExtension", memory.NumberBeforeExtension) &&
           flag("titleNames", memory.Options.TitleNames) &&
           count("groupSize", memory.Options.GroupSize, 1, MaxGroupSize) &&
           count("maxPieceBytes", memory.Options.MaxPieceBytes, 0,
                 static_cast<unsigned long long>(MaxPieceLimitValue) * 1000 * 1000) &&
           text("dialogFile", memory.DialogFile) && text("dialogFilter", memory.DialogFilter) &&
           text("targetFolder", memory.TargetFolder);
}

} // namespace

TRecalledMemory RecallWindowMemory() {
    const QSettings settings = Settings();
    // A missing file reports no error and holds no keys, so it gives defaults as Recalled.
    switch (settings.status()) {
    case QSettings::NoError:
        break;
    case QSettings::AccessError:
        return {.Memory = {}, .Recall = TMemoryRecall::Unreadable};
    case QSettings::FormatError:
        return {.Memory = {}, .Recall = TMemoryRecall::Damaged};
    }
    TWindowMemory memory;
    if (!ReadValues(settings, memory))
        return {.Memory = {}, .Recall = TMemoryRecall::Damaged};
    return {.Memory = memory, .Recall = TMemoryRecall::Recalled};
}

// Returns whether the write left no error.
bool KeepWindowMemory(const TWindowMemory& memory) {
    {
        // A damaged file is not parsed, so QSettings would keep its lines:
        // it is written anew.
        const QSettings old = Settings();
        // old is closed at the end of its block, before the new QSettings opens the same file.
        if (old.status() == QSettings::FormatError)
            QFile::remove(old.fileName());
    }
    QSettings settings = Settings();
    // Clearing first means only the keys written below are left in the file.
    settings.clear();
    settings.setValue(QStringLiteral("way"), WayName(memory.Way));
    settings.setValue(QStringLiteral("marker"), memory.MarkerText);
    settings.setValue(QStringLiteral("pattern"), memory.PatternText);
    settings.setValue(QStringLiteral("numberBeforeExtension"), memory.NumberBeforeExtension
                                                                   ? QStringLiteral("true")
                                                                   : QStringLiteral("false"));
    settings.setValue(QStringLiteral("titleNames"),
                      memory.Options.TitleNames ? QStringLiteral("true") : QStringLiteral("false"));
    settings.setValue(QStringLiteral("groupSize"), QString::number(memory.Options.GroupSize));
    settings.setValue(QStringLiteral("maxPieceBytes"),
                      QString::number(memory.Options.MaxPieceBytes));
    settings.setValue(QStringLiteral("sourceEncoding"),
                      EncodingChoiceName(memory.Options.SourceEncoding, "auto"));
    settings.setValue(QStringLiteral("outputEncoding"),
                      EncodingChoiceName(memory.Options.OutputEncoding, "source"));
    settings.setValue(QStringLiteral("dialogFile"), memory.DialogFile);
    settings.setValue(QStringLiteral("dialogFilter"), memory.DialogFilter);
    settings.setValue(QStringLiteral("targetFolder"), memory.TargetFolder);
    // sync writes now rather than when settings is destroyed, so the status read next covers this
    // write.
    settings.sync();
    return settings.status() == QSettings::NoError;
}

void ForgetWindowMemory() {
    QSettings settings = Settings();
    settings.clear();
    settings.sync();
    // With the file gone, the next RecallWindowMemory finds no keys and gives defaults.
    QFile::remove(settings.fileName());
}
