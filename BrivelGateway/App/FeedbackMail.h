#pragma once

#include <QString>
#include <QUrl>

// A blank feedback message to the maker's support mailbox, in the user's mail application.
namespace FeedbackMail {

inline const QString supportAddress = QStringLiteral("support@brivel.com");
inline const QString subject = QStringLiteral("Brivel Gateway Feedback");

// mailto: the support address, with the subject.
QUrl url();
// Opens the message; nothing happens when no mail application is set up to take it.
void open();

} // namespace FeedbackMail
