#include "DesktopLinks.h"
#include "ErrorBox.h"
#include "ScopedSeam.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace {

bool waitFor(const std::function<bool()> &done, int ms = 30000)
{
    return QTest::qWaitFor(done, ms);
}

// A stand-in for the desktop's xdg-open, first on PATH: it writes the number
// of its arguments and each argument, NUL-terminated, to a file.
class FakeOpener
{
public:
    FakeOpener()
    {
        m_script = m_dir.filePath(QStringLiteral("xdg-open"));
        m_record = m_dir.filePath(QStringLiteral("opened"));
        QFile script(m_script);
        script.open(QIODevice::WriteOnly);
        script.write("#!/bin/sh\n"
                     "{ printf '%s\\0' \"$#\"; for a in \"$@\"; do printf '%s\\0' \"$a\"; done; } > \"" +
                     QFile::encodeName(m_record) +
                     ".part\"\n"
                     "mv \"" +
                     QFile::encodeName(m_record) + ".part\" \"" + QFile::encodeName(m_record) +
                     "\"\n"
                     // As xdg-open does when it finds no program for an address.
                     "case \"$1\" in *nobrowser*) echo \"xdg-open: no method available\" >&2; exit 3;; esac\n");
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        m_oldPath = qgetenv("PATH");
        qputenv("PATH", QFile::encodeName(m_dir.path()) + ':' + m_oldPath);
    }
    ~FakeOpener() { qputenv("PATH", m_oldPath); }

    // The arguments of the last run, as bytes.
    QList<QByteArray> arguments(int waitMs = 30000)
    {
        if (!waitFor([this] { return QFile::exists(m_record); }, waitMs))
            return {QByteArray("<xdg-open was not run>")};
        QFile f(m_record);
        f.open(QIODevice::ReadOnly);
        QList<QByteArray> fields = f.readAll().split('\0');
        fields.removeLast(); // after the last terminator
        QFile::remove(m_record);
        return fields;
    }

private:
    QTemporaryDir m_dir;
    QString m_script;
    QString m_record;
    QByteArray m_oldPath;
};

TEST(DesktopLinks, theOpenerGetsTheAddressExactlyAsOneArgument)
{
    FakeOpener fake;
    const QString addresses[] = {
        QStringLiteral("HTTP://CAPS.example/Path"),
        QStringLiteral("http://ftp://files.example/"),
        QStringLiteral("http://"),
        QStringLiteral("mailto:"),
        QStringLiteral("mailto:joe@example.com?subject=a b"),
        QStringLiteral("http://cam.example/a b/%41?x=\"y\"&z='w'"),
        QStringLiteral("http://cam.example/$(touch pwned);`id` | rm -rf ~"),
        QString::fromUtf8("http://k\xc3\xa4mera.example/\xc3\xa9t\xc3\xa9"),
    };
    for (const QString &address : addresses) {
        DesktopLinks::open(address);
        EXPECT_EQ(fake.arguments(), (QList<QByteArray>{"1", address.toUtf8()})) << address.toStdString();
    }
    EXPECT_FALSE(QFile::exists(QDir::current().filePath(QStringLiteral("pwned"))));
}

TEST(DesktopLinks, aTestOpenerReplacesTheDesktop)
{
    FakeOpener fake;
    QStringList opened;
    {
        ScopedSeam opener(&DesktopLinks::setOpener, [&](const QString &address) { opened << address; });
        DesktopLinks::open(QStringLiteral("http://ftp://files.example/"));
    }
    EXPECT_EQ(opened, QStringList{QStringLiteral("http://ftp://files.example/")});
    EXPECT_EQ(fake.arguments(1000), QList<QByteArray>{"<xdg-open was not run>"});
}

TEST(DesktopLinks, anAddressNoProgramTookIsReportedInTheErrorBox)
{
    FakeOpener fake;
    QStringList errors;
    ScopedSeam errorBox(&ErrorBox::setHandler, [&](const QString &text) { errors << text; });
    DesktopLinks::open(QStringLiteral("http://cam.example/"));
    ASSERT_EQ(fake.arguments().value(1), QByteArray("http://cam.example/"));
    DesktopLinks::open(QStringLiteral("http://nobrowser.example/"));
    DesktopLinks::open(QStringLiteral("mailto:nobrowser@example.org"));
    // The opened address's end came before these two.
    ASSERT_TRUE(waitFor([&] { return errors.size() >= 2; })) << errors.join(u'\n').toStdString();
    errors.sort();
    EXPECT_EQ(errors, (QStringList{QStringLiteral("No mail program could be started to write to "
                                                  "\"mailto:nobrowser@example.org\"."),
                                   QStringLiteral("No web browser could be started to open "
                                                  "\"http://nobrowser.example/\".")}));
}

TEST(DesktopLinks, withoutXdgOpenOrABrowserTheErrorBoxSaysSo)
{
    QTemporaryDir empty;
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", QFile::encodeName(empty.path()));
    QStringList errors;
    {
        ScopedSeam errorBox(&ErrorBox::setHandler, [&](const QString &text) { errors << text; });
        DesktopLinks::open(QStringLiteral("http://cam.example/"));
    }
    qputenv("PATH", oldPath);
    EXPECT_EQ(errors, QStringList{QStringLiteral("No web browser could be started to open \"http://cam.example/\".")});
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
