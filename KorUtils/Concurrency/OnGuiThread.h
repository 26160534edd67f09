#pragma once

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QThread>

#include <utility>

// Runs work on the GUI thread with the target it acts on: at once when called there, otherwise
// queued from any thread and dropped when the target is gone by then (or the application is).
template <typename Target, typename Work>
void onGuiThread(QPointer<Target> target, Work work)
{
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    if (QThread::currentThread() == application->thread()) {
        if (target)
            work(*target);
        return;
    }
    QMetaObject::invokeMethod(
        application,
        [target, work = std::move(work)]() mutable {
            if (target)
                work(*target);
        },
        Qt::QueuedConnection);
}
