#pragma once

// The close request a window manager makes when the user closes a window: its close button, or the
// window manager's key for closing.
#include <QCloseEvent>
#include <QCoreApplication>
#include <QWidget>
#include <QtTest/qtestspontaneevent.h>

// Whether the window took the request.
inline bool closeAsTheUser(QWidget& window)
{
    QCloseEvent request;
    QSpontaneKeyEvent::setSpontaneous(&request);
    QCoreApplication::instance()->notify(&window, &request);   // sendEvent() would make it not spontaneous
    return request.isAccepted();
}
