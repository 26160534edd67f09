#pragma once

#include <QWidget>

class QAbstractButton;

// What a cloud browser shows in place of its list while nobody is signed in: a lock, one line that
// says what signing in loads, and a blue "Sign in" button.
class BrowserSignInGate : public QWidget {
    Q_OBJECT
public:
    BrowserSignInGate(const QString& text, QWidget* parent = nullptr);

    QAbstractButton* signInButton() const { return m_signIn; }

signals:
    void signInRequested();

private:
    QAbstractButton* m_signIn = nullptr;
};
