#include "TfrSplash.h"

#include "AboutData.h"
#include "DesktopLinks.h"
#include "ProgramIcons.h"
#include "WindowFont.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTimer>

TfrSplash::TfrSplash(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("frSplash"));
    setWindowTitle(QStringLiteral("Splash"));
    WindowFont::apply(this);
    setFixedSize(275, 178);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    auto *image = new QLabel(this);
    image->setObjectName(QStringLiteral("Image1"));
    image->setGeometry(23, 10, 85, 85);
    image->setPixmap(ProgramIcons::application().pixmap(85, 85));

    auto *title = new QLabel(QString::fromLatin1(AboutData::ProductName), this);
    title->setObjectName(QStringLiteral("Label1"));
    QFont titleFont = title->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(13);
    title->setFont(titleFont);
    title->move(137, 31);
    title->adjustSize();

    auto *version = new QLabel(QStringLiteral("Version %1").arg(QCoreApplication::applicationVersion()), this);
    version->setObjectName(QStringLiteral("Label2"));
    version->move(163, 52);
    version->adjustSize();

    Label4 = new QLabel(QString::fromLatin1(AboutData::WebSite), this);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setTextFormat(Qt::PlainText);
    QFont linkFont = Label4->font();
    linkFont.setUnderline(true);
    Label4->setFont(linkFont);
    QPalette linkPalette = Label4->palette();
    linkPalette.setColor(QPalette::WindowText, Qt::blue);
    Label4->setPalette(linkPalette);
    Label4->setCursor(Qt::PointingHandCursor);
    Label4->move(118, 153);
    Label4->adjustSize();
    Label4->installEventFilter(this);

    bOK = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), this);
    bOK->setObjectName(QStringLiteral("bOK"));
    bOK->setGeometry(16, 144, 65, 25);
    bOK->setDefault(true);
    bOK->hide();
    connect(bOK, &QPushButton::clicked, this, &TfrSplash::bOKClick);

    Timer = new QTimer(this);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(3000);
    Timer->setSingleShot(true);
    connect(Timer, &QTimer::timeout, this, &TfrSplash::TimerTimer);
    Timer->start();

    // Centred on the screen: at start-up there is no main window to centre on.
    const QWidget *anchor = parent ? parent->window() : nullptr;
    const QRect area = anchor ? anchor->frameGeometry() : QGuiApplication::primaryScreen()->geometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
}

void TfrSplash::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    FormShow();
}

void TfrSplash::keyPressEvent(QKeyEvent *event)
{
    // The splash goes by its timer and the About box by its OK button; Esc
    // closes neither.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TfrSplash::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Label4 && event->type() == QEvent::MouseButtonRelease) {
        Label4Click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrSplash::paintEvent(QPaintEvent *event)
{
    QDialog::paintEvent(event);
    QPainter p(this);
    // Bevel2: a sunken frame around the window; Bevel1: a rule above the link.
    p.setPen(palette().color(QPalette::Dark));
    p.drawLine(0, 0, width() - 1, 0);
    p.drawLine(0, 0, 0, height() - 1);
    p.drawLine(4, 128, 4 + 267, 128);
    p.setPen(palette().color(QPalette::Light));
    p.drawLine(width() - 1, 0, width() - 1, height() - 1);
    p.drawLine(0, height() - 1, width() - 1, height() - 1);
    p.drawLine(4, 129, 4 + 267, 129);
}

void TfrSplash::FormShow()
{
    if (!Timer->isActive())
        bOK->show();
}

void TfrSplash::TimerTimer()
{
    close();
}

void TfrSplash::bOKClick()
{
    close();
}

void TfrSplash::Label4Click()
{
    DesktopLinks::open(QString::fromLatin1(AboutData::WebSite));
}
