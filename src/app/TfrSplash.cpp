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

void SplashUi::setupUi(QDialog *dialog)
{
    dialog->setObjectName(QStringLiteral("frSplash"));
    dialog->setWindowTitle(QStringLiteral("Splash"));
    WindowFont::apply(dialog);
    dialog->setFixedSize(275, 178);
    QPalette pal = dialog->palette();
    pal.setColor(QPalette::Window, Qt::white);
    dialog->setPalette(pal);
    dialog->setAutoFillBackground(true);

    Image1 = new QLabel(dialog);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(23, 10, 85, 85);
    Image1->setPixmap(ProgramIcons::application().pixmap(85, 85));

    Label1 = new QLabel(QString::fromLatin1(AboutData::ProductName), dialog);
    Label1->setObjectName(QStringLiteral("Label1"));
    QFont titleFont = Label1->font();
    titleFont.setBold(true);
    titleFont.setPixelSize(13);
    Label1->setFont(titleFont);
    Label1->move(137, 31);
    Label1->adjustSize();

    Label2 = new QLabel(QStringLiteral("Version %1").arg(QCoreApplication::applicationVersion()), dialog);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->move(163, 52);
    Label2->adjustSize();

    Label4 = new QLabel(QString::fromLatin1(AboutData::WebSite), dialog);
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

    bOK = new QPushButton(dialog->style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("OK"), dialog);
    bOK->setObjectName(QStringLiteral("bOK"));
    bOK->setGeometry(16, 144, 65, 25);
    bOK->setDefault(true);
    bOK->hide();

    Timer = new QTimer(dialog);
    Timer->setObjectName(QStringLiteral("Timer"));
    Timer->setInterval(3000);
    Timer->setSingleShot(true);
}

TfrSplash::TfrSplash(Mode mode, QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    m_ui.setupUi(this);
    m_ui.Label4->installEventFilter(this);
    connect(m_ui.bOK, &QPushButton::clicked, this, &TfrSplash::bOKClick);
    connect(m_ui.Timer, &QTimer::timeout, this, &TfrSplash::TimerTimer);
    // The splash's three seconds run from its creation; the About box has no
    // time limit.
    if (mode == Mode::Splash)
        m_ui.Timer->start();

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
    if (watched == m_ui.Label4 && event->type() == QEvent::MouseButtonRelease) {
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
    if (!m_ui.Timer->isActive())
        m_ui.bOK->show();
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
