#include "HelpPageBrowser.h"

#include <QIcon>
#include <QImage>
#include <QPixmap>
#include <QStyle>

HelpPageBrowser::HelpPageBrowser(QWidget *parent) : QTextBrowser(parent) {}

void HelpPageBrowser::doSetSource(const QUrl &name, QTextDocument::ResourceType type)
{
    m_page = m_page.resolved(name);
    QTextBrowser::doSetSource(name, type);
}

QVariant HelpPageBrowser::loadResource(int type, const QUrl &name)
{
    const QUrl base = m_page.isEmpty() ? source() : m_page;
    Outcome<QByteArray> bytes = m_folder.read(name.isRelative() ? base.resolved(name) : name);
    // Never a null value, nor a picture that does not decode: the document
    // and its picture handler would then read the file themselves, whole,
    // wherever it is.
    if (type == QTextDocument::ImageResource) {
        QImage picture;
        if (bytes)
            picture.loadFromData(bytes.value());
        if (picture.isNull())
            picture = style()->standardIcon(QStyle::SP_FileIcon).pixmap(16, 16).toImage();
        if (picture.isNull()) {
            picture = QImage(16, 16, QImage::Format_ARGB32);
            picture.fill(Qt::transparent);
        }
        return picture;
    }
    if (!bytes)
        return QByteArray();
    return std::move(bytes).value();
}
