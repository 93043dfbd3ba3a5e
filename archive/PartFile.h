#pragma once

#include <QString>
#include <QtGlobal>

// A file being made under a temporary name beside the one it will be given once complete:
// ".NAME.vantrel-partN" in the same folder. The process that makes it holds it for as long as it
// works on it; a part file nobody holds was left by a run that was killed or lost its power, and the
// next run that makes a file in that folder removes it with its journal. Only these names are ever
// removed, and never one that a running process still holds.
class PartFile
{
public:
    PartFile() = default;
    // Removes the part file and its side files, if still there.
    ~PartFile();
    PartFile(const PartFile &) = delete;
    PartFile &operator=(const PartFile &) = delete;

    // Makes a new, empty part file for destination, after removing the abandoned ones of its folder.
    bool make(const QString &destination, QString *error);
    QString path() const;
    // Removes the part file and its side files and lets go of it.
    void remove();

    // Removes what killed runs left in folder: part files nobody holds, and the side files of part
    // files that are gone.
    static void removeAbandoned(const QString &folder);
    // True when name (no folder) is a part file's or one of its side files'.
    static bool isPartName(const QString &name);

private:
    QString m_path;
    qintptr m_hold = -1;
};
