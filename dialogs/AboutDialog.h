#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class AboutDialog;
}

// The about box: the product banner, the project's contact block and the version.
class AboutDialog : public QDialog
{
    Q_OBJECT

public:
    explicit AboutDialog(QWidget *parent = nullptr);
    ~AboutDialog() override;

private:
    void OnAboutDialogCreated();
    void useBannerTypeface();

    std::unique_ptr<Ui::AboutDialog> ui;
};
