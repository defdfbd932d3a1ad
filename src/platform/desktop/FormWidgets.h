#pragma once

#include <QFont>
#include <QLabel>
#include <QLatin1String>
#include <QRect>
#include <QString>
#include <QWidget>

// What a window's setupUi needs to build its widgets by hand, as Qt
// Designer's generated code would: each widget carries the object name by
// which tests and the window's handlers find it, and a label shows its text
// as plain text, whatever the text holds.
namespace FormWidgets {

// The object with its name (empty for nullptr).
template <typename T> T *named(T *object, const char *name)
{
    object->setObjectName(QLatin1String(name));
    return object;
}

// The widget named, at (x, y) in its parent and as large as its content.
template <typename W> W *placed(W *widget, const char *name, int x, int y)
{
    named(widget, name);
    widget->adjustSize();
    widget->move(x, y);
    return widget;
}

// The widget named, at a place and size of its own.
template <typename W> W *placed(W *widget, const char *name, const QRect &bounds)
{
    named(widget, name);
    widget->setGeometry(bounds);
    return widget;
}
template <typename W> W *placed(W *widget, const char *name, int x, int y, int width, int height)
{
    return placed(widget, name, QRect(x, y, width, height));
}

// A plain-text label at (x, y), as large as its text; bold for a heading.
inline QLabel *label(const QString &text, QWidget *parent, const char *name, int x, int y, bool bold = false)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    if (bold) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    return placed(l, name, x, y);
}

// The same for a label that nothing looks up by name.
inline QLabel *label(const QString &text, QWidget *parent, int x, int y, bool bold = false)
{
    return label(text, parent, nullptr, x, y, bold);
}

// A plain-text label at a place and size of its own.
inline QLabel *label(const QString &text, QWidget *parent, const char *name, const QRect &bounds)
{
    auto *l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    return placed(l, name, bounds);
}

} // namespace FormWidgets
