#include "db/AccessSignature.h"

#include <QFile>

using namespace Qt::Literals::StringLiterals;

namespace {

// The file begins with a page of type 0, four bytes, then the engine's name; the version byte of the
// engine comes at 0x14 (0 for Jet 3, 1 for Jet 4, 2 and up for the ACE releases).
constexpr qint64 kNameOffset = 4;
constexpr qint64 kVersionOffset = 0x14;
const QByteArray kJetName("Standard Jet DB\0", 16);
const QByteArray kAceName("Standard ACE DB\0", 16);

} // namespace

AccessSignature AccessSignature::ofFile(const QString &path)
{
    AccessSignature signature;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return signature;
    const QByteArray header = file.read(kVersionOffset + 1);
    if (header.size() <= kVersionOffset)
        return signature;
    const QByteArray name = header.mid(kNameOffset, kJetName.size());
    const auto version = static_cast<unsigned char>(header.at(kVersionOffset));
    if (name == kJetName)
        signature.m_engine = version == 0 ? Engine::Jet3 : version == 1 ? Engine::Jet4 : Engine::Ace;
    else if (name == kAceName)
        signature.m_engine = Engine::Ace;
    return signature;
}

AccessSignature::Engine AccessSignature::engine() const
{
    return m_engine;
}

bool AccessSignature::isAccess() const
{
    return m_engine != Engine::None;
}

qint64 AccessSignature::pageSize() const
{
    switch (m_engine) {
    case Engine::None: return 0;
    case Engine::Jet3: return 2048;
    case Engine::Jet4:
    case Engine::Ace: return 4096;
    }
    return 0;
}

QString AccessSignature::description() const
{
    switch (m_engine) {
    case Engine::None: return u"not an Access database"_s;
    case Engine::Jet3: return u"Jet 3 (Access 97)"_s;
    case Engine::Jet4: return u"Jet 4 (Access 2000–2003)"_s;
    case Engine::Ace: return u"ACE (Access 2007 or later)"_s;
    }
    return {};
}
