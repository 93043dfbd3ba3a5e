#include "app/Skin.h"

#include <QApplication>
#include <QFile>

bool SkinH_AttachEx(const QString &skinPath, const QString &options)
{
    Q_UNUSED(options);
    auto *app = qobject_cast<QApplication *>(QCoreApplication::instance());
    QFile file(skinPath);
    if (!app || !file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    const QString styleSheet = QString::fromUtf8(file.readAll());
    if (file.error() != QFileDevice::NoError || styleSheet.isEmpty())
        return false;
    app->setStyleSheet(styleSheet);
    return true;
}
