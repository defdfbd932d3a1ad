#include "ErrorBox.h"

#include "DisplayAddress.h"
#include "ReadableText.h"

#include <QApplication>
#include <QMessageBox>
#include <utility>

namespace {
ErrorBox::Handler &errorHandler()
{
    static ErrorBox::Handler h;
    return h;
}
} // namespace

void ErrorBox::show(const QString &text)
{
    // A text quoting something huge from outside would take minutes to lay out.
    // A failure may quote an address, and the box is no place for its password.
    const QString shown = ReadableText::cut(DisplayText::address(text), MaxShownChars);
    if (errorHandler()) {
        errorHandler()(shown);
        return;
    }
    // The text often quotes a file name or a server's words: shown as written,
    // never taken for markup (QMessageBox would guess rich text from a tag).
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Glimmerscope"), shown, QMessageBox::Ok,
                    QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    box.exec();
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
    return std::exchange(errorHandler(), std::move(h));
}
