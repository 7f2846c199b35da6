#include "core/base/InputDrop.h"

#include <QEvent>

#include <utility>

namespace inputdrop {

Filter::Filter(std::function<bool(const QObject *receiver)> passes)
    : m_passes(std::move(passes)) { }

bool Filter::eventFilter(QObject *receiver, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
        if (!receiver->isWidgetType())
            return false;
        break;
    case QEvent::Shortcut: // delivered to actions and shortcuts, not only to widgets
        break;
    case QEvent::Close: // only the close box, not a window the program closes itself
        if (!event->spontaneous() || !receiver->isWidgetType())
            return false;
        break;
    default:
        return false;
    }
    if (m_passes(receiver))
        return false;
    event->ignore();
    return true;
}

} // namespace inputdrop
