#include "DesktopLinks.h"

#include "ErrorBox.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <utility>

namespace {
DesktopLinks::Opener &opener()
{
    static DesktopLinks::Opener o;
    return o;
}
} // namespace

void DesktopLinks::open(const QString &address)
{
    if (opener()) {
        opener()(address);
        return;
    }
    // The desktop's opener gets the address as one argument, exactly as the
    // program built it: no shell that could read it as commands, and no QUrl,
    // which would rewrite it (lower-cased host, "ftp://" after "http://"
    // taken as a host and a port, blanks encoded). xdg-open ends with an
    // error when it found no program for the address; it may also wait for
    // the browser it started, so its end is awaited without blocking.
    const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
    if (!xdgOpen.isEmpty() && QCoreApplication::instance()) {
        auto *process = new QProcess(QCoreApplication::instance());
        process->setProgram(xdgOpen);
        process->setArguments({address});
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(process, &QProcess::finished, process,
                         [process, address](int exitCode, QProcess::ExitStatus status) {
                             process->deleteLater();
                             if (status != QProcess::NormalExit || exitCode != 0)
                                 ErrorBox::show(notOpenedText(address));
                         });
        QObject::connect(process, &QProcess::errorOccurred, process, [process, address](QProcess::ProcessError error) {
            if (error != QProcess::FailedToStart)
                return;
            process->deleteLater();
            ErrorBox::show(notOpenedText(address));
        });
        process->start();
        return;
    }
    if (!QDesktopServices::openUrl(QUrl(address, QUrl::TolerantMode)))
        ErrorBox::show(notOpenedText(address));
}

DesktopLinks::Opener DesktopLinks::setOpener(Opener o)
{
    return std::exchange(opener(), std::move(o));
}

QString DesktopLinks::notOpenedText(const QString &address)
{
    if (address.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive))
        return QStringLiteral("No mail program could be started to write to \"%1\".").arg(address);
    return QStringLiteral("No web browser could be started to open \"%1\".").arg(address);
}
