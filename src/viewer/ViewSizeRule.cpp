#include "ViewSizeRule.h"

#include "PictureArea.h"
#include "StatusLine.h"
#include "ViewUi.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>

void ViewSizeRule::zoom(ZoomMath::Step step)
{
    m_wanted = ZoomMath::zoomedSize(m_ui->Image1->picture().size(), step);
    FitPictureToScreen();
}

void ViewSizeRule::pictureShown()
{
    m_aspectRatio = double(m_ui->Image1->width()) / double(m_ui->Image1->height());
}

void ViewSizeRule::FitPictureToScreen()
{
    const QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    const ZoomMath::Fit fit = ZoomMath::fitPictureToScreen(m_wanted, m_aspectRatio, screen->size());
    if (fit.moveWindowToTopLeft)
        m_window->move(0, 0);
    m_ui->Image1->resize(fit.area);
    applySizeRule();
    // Placed from the top left corner, in one move: a picture that keeps its
    // place is not moved away and back, which would copy it twice.
    m_ui->Image1->move(ZoomMath::centredAreaPosition(QPoint(0, 0), m_ui->Image1->size(), specClientSize()));
}

QSize ViewSizeRule::frameSize() const
{
    // What the window has beyond the picture's client area: the window
    // manager's frame (known once shown) and the menu bar.
    const QSize decorations = m_window->frameGeometry().size() - m_window->size();
    return decorations + QSize(0, m_window->menuBar()->sizeHint().height());
}

QSize ViewSizeRule::specClientSize() const
{
    return m_window->centralWidget()->size();
}

void ViewSizeRule::applySizeRule()
{
    const QSize outer = ZoomMath::windowSizeForArea(m_ui->Image1->size(), frameSize());
    const QSize decorations = m_window->frameGeometry().size() - m_window->size();
    m_window->setFixedSize(outer - decorations);
    // The status text sits in the lower 15 pixels of the status line.
    const int menuHeight = m_window->menuBar()->sizeHint().height();
    const int statusTop = m_window->height() - menuHeight - (ZoomMath::StatusLineHeight - 2);
    m_window->centralWidget()->setFixedSize(m_window->width(), m_window->height() - menuHeight);
    m_ui->statusLine->place(statusTop, m_window->width());
}
