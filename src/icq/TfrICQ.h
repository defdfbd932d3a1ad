#pragma once

#include <QDialog>
#include <QPointer>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class Ticqpager;

struct IcqUi
{
    QLabel *lInfo = nullptr;
    QLineEdit *ToUIN = nullptr;
    QLineEdit *FromUIN = nullptr;
    QLineEdit *Frommail = nullptr;
    QLineEdit *Subj = nullptr;
    QPlainTextEdit *MessageText = nullptr;
    QPushButton *bSend = nullptr;
    QPushButton *bCancel = nullptr;

    // The window's name, caption, font and size.
    void setupWindow(QDialog *dialog);
    // The widgets in it.
    void setupUi(QDialog *dialog);
};

// The dialog that writes a message to a camlet's owner and sends it through
// the ICQ web pager. One instance serves the whole run: the subject and the
// text stay from one showing to the next. It sends as often as the user
// presses Send and closes only on Cancel, Esc or the close box. While a send
// runs the dialog is disabled and stays open; the report comes when the pager
// has finished.
class TfrICQ final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TfrICQ)

public:
    explicit TfrICQ(QWidget *parent = nullptr);
    ~TfrICQ() override;

    // What the opener fills in before it shows the dialog with exec(): the
    // sender's ICQ number and e-mail address, the caption of the viewer it is
    // opened from, and the recipient's ICQ number.
    void prepare(const QString &fromUin, const QString &fromEmail, const QString &viewerCaption, const QString &toUin);
    // Builds the widgets at the first showing.
    void setVisible(bool visible) override;

protected:
    void closeEvent(QCloseEvent *event) override;

private Q_SLOTS:
    void bSendClick();
    void icqpagerFinished(bool sent);

private:
    void buildForm();

    IcqUi m_ui;
    Ticqpager *m_icqpager;
    QPointer<QWidget> m_focusBeforeSend;
};
