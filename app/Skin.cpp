/*
 * Finds the skin file and applies its content as the application's style sheet.
 */
#include "app/Skin.h"

#include "db/LibraryLocation.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QStandardPaths>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSkinFileName = u"skinh.She"_s;

} // namespace

QString skinFilePath(const QString &programDir)
{
    const QString folder = LibraryLocation::dataFolder(programDir);
    // Only a data folder apart from the program's own leads to the search in the standard data
    // locations. If that finds nothing, the path returned may name a file that does not exist.
    if (folder != programDir) {
        if (const QString installed = QStandardPaths::locate(QStandardPaths::AppDataLocation, kSkinFileName);
            !installed.isEmpty())
            return installed;
    }
    return QDir(folder).filePath(kSkinFileName);
}

bool SkinH_AttachEx(const QString &skinPath, const QString &options)
{
    Q_UNUSED(options);
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    QFile file(skinPath);
    if (!app || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QString styleSheet = QString::fromUtf8(file.readAll());
    // An empty text counts as a failure, since setting it would clear a style sheet already
    // applied.
    if (file.error() != QFileDevice::NoError || styleSheet.isEmpty())
        return false;
    app->setStyleSheet(styleSheet);
    return true;
}
