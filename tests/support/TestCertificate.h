#pragma once

#include <QCryptographicHash>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <utility>

// A new self-signed certificate for 127.0.0.1 and its key, made with the
// openssl tool in folder, as a server configuration; a null certificate when
// openssl is missing or fails.
inline QSslConfiguration selfSignedTls(const QString &folder)
{
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        return {};
    const QString certPath = folder + QStringLiteral("/cert.pem");
    const QString keyPath = folder + QStringLiteral("/key.pem");
    QProcess make;
    make.start(openssl,
               {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("ec"),
                QStringLiteral("-pkeyopt"), QStringLiteral("ec_paramgen_curve:P-256"), QStringLiteral("-nodes"),
                QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"), QStringLiteral("-keyout"),
                keyPath, QStringLiteral("-out"), certPath});
    if (!make.waitForFinished(60000) || make.exitCode() != 0)
        return {};
    QFile keyFile(keyPath);
    if (!keyFile.open(QIODevice::ReadOnly))
        return {};
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate::fromPath(certPath).value(0));
    tls.setPrivateKey(QSslKey(&keyFile, QSsl::Ec));
    return tls;
}

// Certificates for tests, made with the openssl tool in a folder: an
// authority, certificates it issues and self-signed ones, with the names and
// validity a test gives, so that each reason a check can find is met by a
// real server.
class TestCertificates final
{
public:
    struct Made
    {
        QSslConfiguration tls; // the server's side: certificate and key
        QString certificatePath;
        QString keyPath;

        bool isNull() const { return tls.localCertificate().isNull(); }
        QByteArray sha256() const { return tls.localCertificate().digest(QCryptographicHash::Sha256); }
    };

    // Dates as openssl takes them ("20250101000000Z"); empty: from now, for
    // two days.
    struct Validity
    {
        QString start;
        QString end;
    };

    explicit TestCertificates(QString folder) : m_folder(std::move(folder)) {}

    static bool canMake() { return !QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty(); }

    // altNames: the subjectAltName value ("IP:127.0.0.1", "DNS:camera.example").
    Made selfSigned(const QString &commonName, const QString &altNames, const Validity &validity = {})
    {
        return make(nullptr, commonName, altNames, validity);
    }
    Made authority(const QString &commonName)
    {
        const QString base = next();
        Made made;
        made.certificatePath = base + QStringLiteral(".pem");
        made.keyPath = base + QStringLiteral(".key");
        if (!run(QStringList{QStringLiteral("req"), QStringLiteral("-x509")} + keyArguments(made.keyPath) +
                 QStringList{QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                             QStringLiteral("/CN=") + commonName, QStringLiteral("-out"), made.certificatePath}))
            return {};
        return loaded(made);
    }
    Made issued(const Made &authority, const QString &commonName, const QString &altNames,
                const Validity &validity = {})
    {
        return make(&authority, commonName, altNames, validity);
    }

private:
    QString next() { return m_folder + QStringLiteral("/c%1").arg(++m_count); }

    static QStringList keyArguments(const QString &keyPath)
    {
        return {QStringLiteral("-newkey"),
                QStringLiteral("ec"),
                QStringLiteral("-pkeyopt"),
                QStringLiteral("ec_paramgen_curve:P-256"),
                QStringLiteral("-nodes"),
                QStringLiteral("-keyout"),
                keyPath};
    }

    bool run(const QStringList &arguments) const
    {
        QProcess tool;
        tool.setWorkingDirectory(m_folder);
        tool.start(QStandardPaths::findExecutable(QStringLiteral("openssl")), arguments);
        return tool.waitForFinished(60000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
    }

    // openssl ca signs with any dates, also past ones: its little database
    // lives in the folder.
    bool prepareAuthorityFiles()
    {
        if (m_prepared)
            return true;
        QFile config(m_folder + QStringLiteral("/ca.cnf"));
        QFile index(m_folder + QStringLiteral("/index.txt"));
        QFile serial(m_folder + QStringLiteral("/serial"));
        if (!config.open(QIODevice::WriteOnly) || !index.open(QIODevice::WriteOnly) ||
            !serial.open(QIODevice::WriteOnly))
            return false;
        config.write("[ca]\ndefault_ca = test\n[test]\ndatabase = index.txt\nnew_certs_dir = .\nserial = serial\n"
                     "default_md = sha256\npolicy = any\ncopy_extensions = copy\nunique_subject = no\n"
                     "[any]\ncommonName = supplied\n");
        serial.write("01\n");
        m_prepared = true;
        return true;
    }

    Made make(const Made *authority, const QString &commonName, const QString &altNames, const Validity &validity)
    {
        if (!prepareAuthorityFiles())
            return {};
        const QString base = next();
        Made made;
        made.certificatePath = base + QStringLiteral(".pem");
        made.keyPath = base + QStringLiteral(".key");
        const QString request = base + QStringLiteral(".csr");
        if (!run(QStringList{QStringLiteral("req")} + keyArguments(made.keyPath) +
                 QStringList{QStringLiteral("-subj"), QStringLiteral("/CN=") + commonName, QStringLiteral("-addext"),
                             QStringLiteral("subjectAltName=") + altNames, QStringLiteral("-out"), request}))
            return {};
        QStringList sign{QStringLiteral("ca"),     QStringLiteral("-batch"), QStringLiteral("-config"),
                         QStringLiteral("ca.cnf"), QStringLiteral("-in"),    request,
                         QStringLiteral("-out"),   made.certificatePath};
        if (authority)
            sign << QStringLiteral("-cert") << authority->certificatePath << QStringLiteral("-keyfile")
                 << authority->keyPath;
        else
            sign << QStringLiteral("-selfsign") << QStringLiteral("-keyfile") << made.keyPath;
        if (validity.start.isEmpty())
            sign << QStringLiteral("-days") << QStringLiteral("2");
        else
            sign << QStringLiteral("-startdate") << validity.start << QStringLiteral("-enddate") << validity.end;
        if (!run(sign))
            return {};
        return loaded(made);
    }

    static Made loaded(Made made)
    {
        QFile key(made.keyPath);
        if (!key.open(QIODevice::ReadOnly))
            return {};
        made.tls = QSslConfiguration::defaultConfiguration();
        made.tls.setLocalCertificate(QSslCertificate::fromPath(made.certificatePath).value(0));
        made.tls.setPrivateKey(QSslKey(&key, QSsl::Ec));
        return made;
    }

    QString m_folder;
    int m_count = 0;
    bool m_prepared = false;
};
