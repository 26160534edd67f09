#pragma once

#include <QSize>
#include <QString>
#include <Qt>

#include <functional>
#include <memory>

class QRect;
class QWidget;

// What a window shows: built anew with each new window. Empty: the window opens with an empty widget.
using WindowContentFactory = std::function<std::unique_ptr<QWidget>()>;

// The last window a window controller built. While it is visible a show request only brings it
// forward; once the user closed it (it is kept, hidden), the next request builds a new one in its
// place, so the old window and what its view held are gone. Lives on the GUI thread.
class ReusableWindow {
public:
    using Builder = std::function<std::unique_ptr<QWidget>()>;

    ReusableWindow();
    ~ReusableWindow();
    ReusableWindow(const ReusableWindow&) = delete;
    ReusableWindow& operator=(const ReusableWindow&) = delete;

    // Brings the stored window forward when it is visible; otherwise builds one, centres it on the
    // screen, brings it forward and stores it.
    void show(const Builder& build);
    QWidget* window() const { return m_window.get(); }
    bool isVisible() const;
    // Closes the stored window without asking it, and drops it.
    void drop();
    // Hides a window that is dropped or replaced and deletes it once control is back in the event
    // loop: the request may come from inside Qt's handling of an event of that very window.
    template <typename Window>
    static void dispose(std::unique_ptr<Window> window)
    {
        if (!window)
            return;
        window->hide();
        window.release()->deleteLater();
    }
    // Sets the stored window without showing it.
    void store(std::unique_ptr<QWidget> window);

    // Titled, closable, minimisable and resizable: the flags of an ordinary window.
    static constexpr Qt::WindowFlags standardFlags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint
        | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
        | Qt::WindowMaximizeButtonHint;

    // A top-level window with these flags, title and content size, kept when the user closes it.
    static std::unique_ptr<QWidget> makeWindow(Qt::WindowFlags flags, const QString& title, QSize size);
    // The same as a dialog that is not modal: Escape closes it and Return presses its default button.
    static std::unique_ptr<QWidget> makeDialog(Qt::WindowFlags flags, const QString& title, QSize size);
    // Fills the window with what the factory builds, or with an empty widget when it has none.
    static void fillWith(QWidget& window, const WindowContentFactory& content);
    // Deletes what the window shows once the user closes it, so that a closed window does no work
    // (its views stop loading and listening); the next show builds the window anew anyway.
    static void dropContentOnClose(QWidget& window);
    // Shows, raises and activates the window, as far as the window manager lets an application.
    static void bringForward(QWidget& window);
    // The visible frame of the window's screen, else of the primary screen; none without a screen.
    static QRect visibleFrame(const QWidget* window);
    // Puts the window's content rectangle in the middle of the frame.
    static void centre(QWidget& window, const QRect& frame);

private:
    std::unique_ptr<QWidget> m_window;
};
