#include "IcqTexts.h"

namespace IcqTexts {

QString infoLine(const QString &viewerCaption)
{
    QString quoted = viewerCaption;
    quoted.replace(u'\'', QLatin1String("''"));
    return QStringLiteral("Sending ICQ message to '") + quoted + QStringLiteral("' Camlet owner");
}

QString sendReport(const QString &toUin, bool sent)
{
    return QStringLiteral("ICQ message to ") + toUin +
           (sent ? QStringLiteral(" successfully sent") : QStringLiteral(" doesn't sent"));
}

QString messageBody(const QString &editorText)
{
    QString body = editorText;
    body.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    body.replace(u'\r', u'\n');
    body.replace(QChar::LineSeparator, u'\n');
    body.replace(QChar::ParagraphSeparator, u'\n');
    body.replace(QLatin1String("\n"), QLatin1String("\r\n"));
    return body;
}

} // namespace IcqTexts
