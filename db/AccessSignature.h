#pragma once

#include <QString>
#include <QtGlobal>

// What the first bytes of a file say about it being an Access (Jet) database: the generation of the
// engine that wrote it and the size of its pages. Only the header is read, so it is safe on any file,
// damaged or not, and never changes it.
class AccessSignature
{
public:
    enum class Engine { None, Jet3, Jet4, Ace };

    // Reads the header of the file at path. A file that cannot be read, or is no Access file, is None.
    static AccessSignature ofFile(const QString &path);

    Engine engine() const;
    bool isAccess() const;
    // The page size the engine writes: 2048 bytes for Jet 3, 4096 for the later ones; 0 for None.
    qint64 pageSize() const;
    // For messages: "Jet 3 (Access 97)", "Jet 4 (Access 2000–2003)", "ACE (Access 2007 or later)".
    QString description() const;

private:
    Engine m_engine = Engine::None;
};
