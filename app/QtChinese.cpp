/*
 * Installs Qt's own zh_CN translation for the whole application, from the first folder that yields
 * it; the application object must already exist.
 */
#include "app/QtChinese.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QLoggingCategory>
#include <QTranslator>

using namespace Qt::Literals::StringLiterals;

namespace {

Q_LOGGING_CATEGORY(lcTranslation, "vantrel.translation")

} // namespace

bool installQtChinese(const QString &programDir)
{
    const QStringList folders{QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                              QDir(programDir).filePath(u"translations"_s)};
    // The application owns the translator, which must outlive this call: Qt keeps using it for
    // every text it looks up later.
    auto *translator = new QTranslator(QCoreApplication::instance());
    for (const QString &folder : folders) {
        if (translator->load(QLocale(QLocale::Chinese, QLocale::China), u"qtbase"_s, u"_"_s, folder) &&
            QCoreApplication::installTranslator(translator))
            return true;
    }
    qCWarning(lcTranslation) << "Qt's Chinese texts (qtbase_zh_CN.qm) are in none of" << folders
                             << "; Qt's own menus and buttons stay in English (Debian: qt6-translations-l10n)";
    // Nothing was installed, so the unused translator need not wait for the application's end.
    delete translator;
    return false;
}
