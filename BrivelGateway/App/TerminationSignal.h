#pragma once

#include <QObject>

#include <memory>

class QSocketNotifier;

// SIGTERM and SIGINT end the application's event loop, so that main() returns and every service
// stops in order, as when the user quits. The handler only writes a byte to a socket; the quit
// happens on the GUI thread. Made once in main(), on the GUI thread; one at a time.
class TerminationSignal : public QObject {
    Q_OBJECT
public:
    explicit TerminationSignal(QObject* parent = nullptr);
    ~TerminationSignal() override;

private:
    std::unique_ptr<QSocketNotifier> m_notifier;
};
