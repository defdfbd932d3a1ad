#include "ErrorBox.h"

#include <QApplication>
#include <QMessageBox>
#include <utility>

namespace {
ErrorBox::Handler &handler()
{
    static ErrorBox::Handler h;
    return h;
}
} // namespace

void ErrorBox::show(const QString &text)
{
    if (handler()) {
        handler()(text);
        return;
    }
    QMessageBox::critical(QApplication::activeWindow(), QStringLiteral("Glimmerscope"), text);
}

void ErrorBox::show(const std::exception &error)
{
    show(QString::fromUtf8(error.what()));
}

bool ErrorBox::guard(const std::function<void()> &step)
{
    try {
        step();
        return true;
    } catch (const std::exception &error) {
        show(error);
        return false;
    }
}

ErrorBox::Handler ErrorBox::setHandler(Handler h)
{
    return std::exchange(handler(), std::move(h));
}
