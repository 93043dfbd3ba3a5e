#include "dialogs/AboutDialog.h"

#include "ui_AboutDialog.h"

#include <QFont>

using namespace Qt::Literals::StringLiterals;

AboutDialog::AboutDialog(QWidget *parent)
    : QDialog(parent)
    , ui(std::make_unique<Ui::AboutDialog>())
{
    ui->setupUi(this);
    setFixedSize(size());
    move(50, 50);
    useBannerTypeface();
    connect(ui->按钮, &QPushButton::clicked, this, &QDialog::accept);
    OnAboutDialogCreated();
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::OnAboutDialogCreated()
{
    ui->标签1->setText(u"软件版本：v" VANTREL_VERSION ""_s);
}

void AboutDialog::useBannerTypeface()
{
    // The banner is drawn in an official-script face; where that is not installed, the nearest
    // brush-style face stands in, and the system's own Chinese face after that.
    QFont font = ui->标签_图片->font();
    font.setFamilies({u"隶书"_s, u"LiSu"_s, u"STLiti"_s, u"AR PL UKai CN"_s, u"AR PL UKai TW"_s, u"KaiTi"_s});
    ui->标签_图片->setFont(font);
}
