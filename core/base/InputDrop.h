#pragma once
// Holds off the user while a long job pumps the event loop: installed on the application, the
// filter drops (rather than queues) the user's input, so that nothing clicked or typed during
// the job runs in the middle of it or once it returns. Each holder says which receivers still
// take input (its own progress window, a message box it opens):
//
//   inputdrop::Filter filter([&](const QObject *receiver) { return isMine(receiver); });
//   app->installEventFilter(&filter);

#include <QObject>

#include <functional>

class QEvent;

namespace inputdrop {

class Filter : public QObject
{
public:
    // passes: true when the receiver takes the input all the same. It sees every widget that
    // gets mouse, key, wheel, context-menu, touch or a spontaneous close, and every receiver of
    // a shortcut (also the actions and shortcut objects that are no widgets).
    explicit Filter(std::function<bool(const QObject *receiver)> passes);

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override;

private:
    std::function<bool(const QObject *)> m_passes;
};

} // namespace inputdrop
