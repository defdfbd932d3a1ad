#pragma once

#include <QString>

// The texts of the send-ICQ dialog, apart from any window.
namespace IcqTexts {

// The line that tells whom the message is for: the viewer's caption in single
// quotes, a quote inside it doubled.
QString infoLine(const QString &viewerCaption);

// What the user is told after a send.
QString sendReport(const QString &toUin, bool sent);

// The message text as the pager carries it: lines separated by CR LF.
QString messageBody(const QString &editorText);

} // namespace IcqTexts
