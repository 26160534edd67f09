#pragma once

#include <QString>
#include <QUrl>

// A blank feedback message to the support mailbox, in the user's mail application.
class FeedbackMail {
public:
    FeedbackMail() = delete;

    inline static const QString address = QStringLiteral("support@brivel.com");
    inline static const QString subject = QStringLiteral("Brivel Gateway Feedback");

    // The mailto: address of the message.
    static QUrl url();
    // Opens the message; where no mail application is set up nothing happens.
    static void compose();
};
