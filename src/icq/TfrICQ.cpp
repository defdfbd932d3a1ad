#include "TfrICQ.h"

#include "DigitKeyFilter.h"
#include "IcqTexts.h"
#include "Ticqpager.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>

namespace {

QLineEdit *fieldRow(QDialog *dialog, const char *name, const QString &label, int top)
{
    auto *caption = new QLabel(label, dialog);
    caption->setGeometry(8, top + 3, 100, 14);
    auto *edit = new QLineEdit(dialog);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(110, top, 201, 21);
    caption->setBuddy(edit);
    return edit;
}

} // namespace

void IcqUi::setupWindow(QDialog *dialog)
{
    dialog->setObjectName(QStringLiteral("frICQ"));
    dialog->setWindowTitle(QStringLiteral("Send ICQ Message"));
    // The compact 8-point look of the program's other small windows.
    QFont font = dialog->font();
    font.setPixelSize(11);
    dialog->setFont(font);
    dialog->setFixedSize(319, 356);
}

void IcqUi::setupUi(QDialog *dialog)
{
    lInfo = new QLabel(QStringLiteral("Info"), dialog);
    lInfo->setObjectName(QStringLiteral("lInfo"));
    lInfo->setTextFormat(Qt::PlainText); // it carries a camlet's name
    lInfo->setWordWrap(true);
    lInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lInfo->setGeometry(7, 6, 305, 55);

    ToUIN = fieldRow(dialog, "ToUIN", QStringLiteral("To:"), 64);
    FromUIN = fieldRow(dialog, "FromUIN", QStringLiteral("From (ICQ UIN):"), 89);
    Frommail = fieldRow(dialog, "Frommail", QStringLiteral("From (E-mail):"), 114);
    Subj = fieldRow(dialog, "Subj", QStringLiteral("Subject:"), 139);

    auto *messageLabel = new QLabel(QStringLiteral("Message Text:"), dialog);
    messageLabel->setGeometry(8, 164, 200, 14);
    MessageText = new QPlainTextEdit(dialog);
    MessageText->setObjectName(QStringLiteral("MessageText"));
    MessageText->setGeometry(7, 179, 304, 145);
    MessageText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MessageText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    MessageText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    MessageText->setTabChangesFocus(true);
    messageLabel->setBuddy(MessageText);

    bSend = new QPushButton(dialog->style()->standardIcon(QStyle::SP_ArrowRight), QStringLiteral("Send"), dialog);
    bSend->setObjectName(QStringLiteral("bSend"));
    bSend->setGeometry(150, 328, 77, 24);
    bSend->setDefault(true);
    bSend->setAutoDefault(true);
    bCancel = new QPushButton(QStringLiteral("Cancel"), dialog);
    bCancel->setObjectName(QStringLiteral("bCancel"));
    bCancel->setGeometry(234, 328, 77, 24);
    bCancel->setAutoDefault(false);

    QWidget::setTabOrder(ToUIN, FromUIN);
    QWidget::setTabOrder(FromUIN, Frommail);
    QWidget::setTabOrder(Frommail, Subj);
    QWidget::setTabOrder(Subj, MessageText);
    QWidget::setTabOrder(MessageText, bSend);
    QWidget::setTabOrder(bSend, bCancel);
}

TfrICQ::TfrICQ(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint),
      m_icqpager(new Ticqpager(this))
{
    // The window now; its widgets when a message is first prepared or the
    // dialog first shown: most runs never send one.
    m_ui.setupWindow(this);
    m_icqpager->setObjectName(QStringLiteral("icqpager"));
    connect(m_icqpager, &Ticqpager::finished, this, &TfrICQ::icqpagerFinished);
}

TfrICQ::~TfrICQ() = default;

void TfrICQ::setVisible(bool visible)
{
    if (visible)
        buildForm();
    QDialog::setVisible(visible);
}

void TfrICQ::buildForm()
{
    if (m_ui.lInfo)
        return;
    m_ui.setupUi(this);
    DigitKeyFilter::attach(m_ui.ToUIN);
    DigitKeyFilter::attach(m_ui.FromUIN);
    connect(m_ui.bSend, &QPushButton::clicked, this, &TfrICQ::bSendClick);
    connect(m_ui.bCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrICQ::prepare(const QString &fromUin, const QString &fromEmail, const QString &viewerCaption,
                     const QString &toUin)
{
    buildForm();
    m_ui.FromUIN->setText(fromUin);
    m_ui.Frommail->setText(fromEmail);
    m_ui.lInfo->setText(IcqTexts::infoLine(viewerCaption));
    m_ui.ToUIN->setText(toUin);
}

void TfrICQ::bSendClick()
{
    if (m_icqpager->isSending())
        return;
    m_icqpager->setToICQnumber(m_ui.ToUIN->text());
    m_icqpager->setFrom(m_ui.FromUIN->text());
    m_icqpager->setFromemail(m_ui.Frommail->text());
    m_icqpager->setSubject(m_ui.Subj->text());
    m_icqpager->setBody(IcqTexts::messageBody(m_ui.MessageText->toPlainText()));

    // Disabled while the pager waits, so nothing in it can be pressed twice
    // or changed under the report that names the recipient.
    m_focusBeforeSend = focusWidget();
    setEnabled(false);
    m_icqpager->Send();
}

void TfrICQ::icqpagerFinished(bool sent)
{
    setEnabled(true);
    if (m_focusBeforeSend)
        m_focusBeforeSend->setFocus();

    auto *box = new QMessageBox(QMessageBox::Information, QGuiApplication::applicationDisplayName(),
                                IcqTexts::sendReport(m_ui.ToUIN->text(), sent), QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setTextFormat(Qt::PlainText);
    box->setModal(true);
    box->show();
}

void TfrICQ::closeEvent(QCloseEvent *event)
{
    // The window system still delivers the close box while the pager waits;
    // the user has to see how the send ended before the dialog goes.
    if (m_icqpager->isSending()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}
