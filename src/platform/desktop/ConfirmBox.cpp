#include "ConfirmBox.h"

#include <QMessageBox>
#include <QPushButton>
#include <utility>

namespace {
ConfirmBox::Handler &confirmHandler()
{
    static ConfirmBox::Handler h;
    return h;
}
} // namespace

bool ConfirmBox::ask(QWidget *parent, const QString &text)
{
    if (confirmHandler())
        return confirmHandler()(text);
    QMessageBox box(QMessageBox::Question, QStringLiteral("Confirm"), text, QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("ConfirmBox"));
    box.setTextFormat(Qt::PlainText);
    QPushButton *yes = box.addButton(QStringLiteral("&Yes"), QMessageBox::YesRole);
    QPushButton *no = box.addButton(QStringLiteral("&No"), QMessageBox::NoRole);
    yes->setObjectName(QStringLiteral("Yes"));
    no->setObjectName(QStringLiteral("No"));
    box.setDefaultButton(yes);
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

ConfirmBox::Handler ConfirmBox::setHandler(Handler h)
{
    return std::exchange(confirmHandler(), std::move(h));
}
