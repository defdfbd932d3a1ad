#include "NoticeBox.h"

#include <QMessageBox>
#include <utility>

namespace {
NoticeBox::Handler &noticeHandler()
{
    static NoticeBox::Handler h;
    return h;
}
} // namespace

void NoticeBox::show(QWidget *parent, const QString &caption, const QString &text)
{
    if (noticeHandler()) {
        noticeHandler()(caption, text);
        return;
    }
    QMessageBox box(QMessageBox::Information, caption, text, QMessageBox::Ok, parent);
    box.setObjectName(QStringLiteral("NoticeBox"));
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

NoticeBox::Handler NoticeBox::setHandler(Handler h)
{
    return std::exchange(noticeHandler(), std::move(h));
}
