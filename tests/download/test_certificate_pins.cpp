#include "CertificatePins.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QByteArray A = QByteArray(32, '\xab');
const QByteArray B = QByteArray(32, '\x01');

TEST(CertificatePins, onePinPerHostAndPort)
{
    CertificatePins pins;
    pins.trust(QStringLiteral("Cam.Example"), 443, A);
    pins.trust(QStringLiteral("cam.example"), 8443, B);
    pins.trust(QStringLiteral("[::1]"), 443, B);
    EXPECT_EQ(pins.pinFor(QStringLiteral("CAM.example"), 443), A);
    EXPECT_EQ(pins.pinFor(QStringLiteral("cam.example"), 8443), B);
    EXPECT_TRUE(pins.pinFor(QStringLiteral("cam.example"), 444).isEmpty());
    EXPECT_TRUE(pins.pinFor(QStringLiteral("other.example"), 443).isEmpty());

    pins.trust(QStringLiteral("cam.example"), 443, B); // a new certificate replaces the old
    EXPECT_EQ(pins.pinFor(QStringLiteral("cam.example"), 443), B);
    EXPECT_EQ(pins.pins().size(), 3);

    EXPECT_TRUE(pins.remove(QStringLiteral("CAM.EXAMPLE"), 443));
    EXPECT_FALSE(pins.remove(QStringLiteral("cam.example"), 443));
    EXPECT_TRUE(pins.pinFor(QStringLiteral("cam.example"), 443).isEmpty());
    EXPECT_EQ(pins.pinFor(QStringLiteral("cam.example"), 8443), B);
}

// 100,000 pins in the settings (another program's doing) took seconds to
// read at every download and to show in the preferences.
TEST(CertificatePins, theListKeepsTheNewestThousandAndSaysWhichWent)
{
    QStringList lines;
    for (int i = 0; i < 100'000; ++i)
        lines << QStringLiteral("host%1.example:443 %2").arg(i).arg(QString::fromLatin1((i % 2 ? A : B).toHex()));
    lines << QStringLiteral("host5.example:443 %1").arg(QString::fromLatin1(A.toHex())); // again, newest
    QElapsedTimer clock;
    clock.start();
    CertificatePins pins = CertificatePins::fromText(lines.join(u'\n'));
    EXPECT_LT(clock.elapsed(), 2000);
    ASSERT_EQ(pins.pins().size(), CertificatePins::MaxPins);
    EXPECT_EQ(pins.pins().last().address(), QStringLiteral("host5.example:443"));
    EXPECT_EQ(pins.pinFor(QStringLiteral("host5.example"), 443), A);
    EXPECT_EQ(pins.pins().first().address(), QStringLiteral("host99001.example:443"));
    EXPECT_TRUE(pins.pinFor(QStringLiteral("host99000.example"), 443).isEmpty());

    // A new pin on a full list: the oldest goes, and the caller learns which.
    const QList<CertificatePins::Pin> gone = pins.trust(QStringLiteral("new.example"), 8443, B);
    ASSERT_EQ(gone.size(), 1);
    EXPECT_EQ(gone[0].address(), QStringLiteral("host99001.example:443"));
    EXPECT_EQ(pins.pins().size(), CertificatePins::MaxPins);
    EXPECT_TRUE(pins.trust(QStringLiteral("new.example"), 8443, A).isEmpty()) << "a replaced pin makes its own room";
    EXPECT_EQ(CertificatePins::fromText(pins.toText()).toText(), pins.toText());
}

TEST(CertificatePins, textRoundTripsAndSkipsWhatCannotBeRead)
{
    CertificatePins pins;
    pins.trust(QStringLiteral("cam.example"), 443, A);
    pins.trust(QStringLiteral("[fe80::1]"), 8443, B);
    const CertificatePins back = CertificatePins::fromText(pins.toText());
    EXPECT_EQ(back.toText(), pins.toText());
    EXPECT_EQ(back.pinFor(QStringLiteral("[fe80::1]"), 8443), B);

    const QString hex = QString::fromLatin1(A.toHex());
    const QString broken[] = {
        QStringLiteral("cam.example %1").arg(hex),                // no port
        QStringLiteral("cam.example:0 %1").arg(hex),              // no such port
        QStringLiteral("cam.example:70000 %1").arg(hex),          // no such port
        QStringLiteral("fe80::1:443 %1").arg(hex),                // IPv6 without brackets
        QStringLiteral("cam.example:443 %1").arg(hex.left(62)),   // short digest
        QStringLiteral("cam.example:443 %1zz").arg(hex.left(62)), // not hex
        QStringLiteral("cam.example:443"),                        // no digest
        QStringLiteral("cam.example:443 %1 extra").arg(hex),
    };
    for (const QString &line : broken) {
        const CertificatePins read = CertificatePins::fromText(line + QStringLiteral("\nok.example:443 ") + hex);
        EXPECT_EQ(read.pins().size(), 1) << line.toStdString();
        EXPECT_EQ(read.pinFor(QStringLiteral("ok.example"), 443), A) << line.toStdString();
    }
}

TEST(CertificatePins, savedInTheSettingsStore)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString file = dir.filePath(QStringLiteral("settings.sqlite"));
    EXPECT_TRUE(CertificatePins::load(file).pins().isEmpty());
    CertificatePins pins;
    pins.trust(QStringLiteral("cam.example"), 443, A);
    pins.save(file);
    EXPECT_EQ(CertificatePins::load(file).pinFor(QStringLiteral("cam.example"), 443), A);
}

} // namespace
