#include "ui/CodeFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPlainTextEdit>

using namespace Qt::Literals::StringLiterals;

namespace {

constexpr int kTabStopCharacters = 4;

// Chinese faces whose characters are twice the width of a Latin fixed-width character, so that
// code mixing both still lines up: Debian's, then the common ones of other systems.
const QStringList kChineseFixedFaces = {
    u"WenQuanYi Micro Hei Mono"_s, u"Noto Sans Mono CJK SC"_s, u"Sarasa Mono SC"_s, u"NSimSun"_s, u"新宋体"_s,
    u"Microsoft YaHei"_s,
};

} // namespace

void showAsCode(QPlainTextEdit *box)
{
    QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setPointSizeF(box->font().pointSizeF());
    // The system names its face by an alias ("monospace"), which a list of faces does not look
    // up: the face it stands for goes first.
    font.setFamilies(QStringList{QFontInfo(font).family()} + kChineseFixedFaces);
    font.setStyleHint(QFont::TypeWriter);
    box->setFont(font);
    box->setTabStopDistance(kTabStopCharacters * QFontMetricsF(font).horizontalAdvance(u' '));
}
