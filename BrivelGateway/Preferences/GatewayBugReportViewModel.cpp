/*
 * Keeps the bug report form's state: the three switches, the description, a list of attachment
 * paths and the progress and outcome of a send. The setters and the attachment methods emit
 * changed only when something really changes. send() builds a request, passes the upload to the
 * bug report API with a progress callback and a cancellation token, and then records either
 * success or an error sentence. cancelSending() trips the stored token, and the two dismiss
 * methods clear the outcome once the form has shown it.
 */
#include "BrivelGateway/Preferences/GatewayBugReportViewModel.h"

#include "BrivelGateway/App/ErrorSentence.h"
#include "BrivelGateway/Settings/Settings.h"
#include "BrivelAPI/Common/BrvErrors.h"
#include "BrivelAPI/api/BugReportAPI/BrvBugReportAPIProtocol.h"

#include <QFileInfo>
#include <QPointer>

#include <algorithm>

namespace {

const QString sendFailedMessage = QStringLiteral("The bug report could not be sent.");
const QString cancelledMessage = QStringLiteral("Sending was cancelled. The report was not sent.");

// The upload was stopped by the form's Cancel. Another failure after a Cancel is told as what it is:
// only the cancellation itself says that the report was not sent.
bool isCancellation(const std::exception& error)
{
    const auto* client = dynamic_cast<const BrvHttpClientError*>(&error);
    return client && client->kind() == BrvHttpClientError::Kind::explicitlyCancelled;
}

// The first attachment that can no longer be read (moved or deleted after it was chosen), named as
// the form lists it.
std::optional<QString> unreadableAttachment(const QStringList& attachments)
{
    for (const QString& path : attachments) {
        const QFileInfo info(path);
        if (!info.isFile() || !info.isReadable())
            return QStringLiteral("The attached file \"%1\" could not be read. It may have been moved or deleted.")
                .arg(info.fileName());
    }
    return std::nullopt;
}

} // namespace

GatewayBugReportViewModel::GatewayBugReportViewModel(std::shared_ptr<BrvBugReportAPIProtocol> bugReportAPI,
                                                     Settings& settings, QObject* parent)
    : QObject(parent), m_bugReportAPI(std::move(bugReportAPI)), m_settings(settings)
{
}

GatewayBugReportViewModel::GatewayBugReportViewModel(std::shared_ptr<BrvBugReportAPIProtocol> bugReportAPI,
                                                     QObject* parent)
    : GatewayBugReportViewModel(std::move(bugReportAPI), Settings::shared(), parent)
{
}

// Returns early on equal text, which ends the form's echo loop of refresh and textChanged.
void GatewayBugReportViewModel::setDescriptionText(const QString& text)
{
    if (m_descriptionText == text)
        return;
    m_descriptionText = text;
    emit changed();
}

void GatewayBugReportViewModel::setSwitch(bool& field, bool on)
{
    if (field == on)
        return;
    field = on;
    emit changed();
}

void GatewayBugReportViewModel::setReproducible(bool on) { setSwitch(m_isReproducible, on); }
void GatewayBugReportViewModel::setHappenedDuringImport(bool on) { setSwitch(m_happenedDuringImport, on); }
void GatewayBugReportViewModel::setHappenedDuringOpening(bool on) { setSwitch(m_happenedDuringOpening, on); }

bool GatewayBugReportViewModel::canSend() const
{
    // A description of only white space does not count.
    if (m_descriptionText.trimmed().isEmpty())
        return false;
    if (needsAttachments() && m_attachments.isEmpty())
        return false;
    return !m_isSending;
}

void GatewayBugReportViewModel::addAttachments(const QStringList& chosen)
{
    const qsizetype before = m_attachments.size();
    // Duplicates are matched by exact path string; for example [a] plus [a, b] gives [a, b] and
    // one changed signal.
    for (const QString& path : chosen) {
        if (!m_attachments.contains(path))
            m_attachments << path;
    }
    if (m_attachments.size() != before)
        emit changed();
}

void GatewayBugReportViewModel::removeAttachment(const QString& path)
{
    // removeAll returns how many entries it took out; zero means the path was not listed and
    // nothing is emitted.
    if (m_attachments.removeAll(path) > 0)
        emit changed();
}

// For example, 512 of 2048 bytes gives "Sending files 25%", and a sent count above the total is
// clamped to 100%.
std::optional<QString> GatewayBugReportViewModel::progressText(qint64 sent, qint64 total)
{
    // An upload of unknown or no size has no share to show: never "nan%" or "inf%".
    if (total <= 0 || sent < 0)
        return std::nullopt;
    const double fraction = std::clamp(static_cast<double>(sent) / static_cast<double>(total), 0.0, 1.0);
    return QString::asprintf("Sending files %.0f%%", fraction * 100.0);
}

QCoro::Task<> GatewayBugReportViewModel::send()
{
    // canSend() is false while sending, so this also stops a second concurrent send.
    if (!canSend())
        co_return;
    m_isSending = true;
    m_progressText = sendingText;
    m_didSendSuccessfully = false;
    m_errorMessage.reset();
    emit changed();

    BrvBugReportRequest request(m_isReproducible, m_settings.deviceId(), m_happenedDuringImport,
                                m_happenedDuringOpening, m_descriptionText.trimmed(),
                                needsAttachments() ? m_attachments : QStringList());
    // Kept so that a failure can be checked against the files that were actually sent.
    const QStringList sentAttachments = request.Attachments;
    QPointer self(this);
    const std::shared_ptr<BrvBugReportAPIProtocol> api = m_bugReportAPI;   // outlives the form if need be
    const BrvCancellationToken cancellation;
    // Stored so that cancelSending() can reach this upload's token.
    m_cancellation = cancellation;
    BrvProgressCallback progress = [self](qint64 sent, qint64 total) {
        if (!self)
            return;
        bool changed = false;
        if (const std::optional<QString> text = progressText(sent, total); text && *text != self->m_progressText) {
            self->m_progressText = *text;
            changed = true;
        }
        // Once every byte is written the form is waiting for the reply; the flag is set only while
        // sending and cleared again if the counts fall back.
        if (const bool written = self->m_isSending && total > 0 && sent >= total; written != self->m_isAwaitingReply) {
            self->m_isAwaitingReply = written;
            changed = true;
        }
        if (changed)
            emit self->changed();
    };
    std::optional<QString> failure;
    try {
        std::optional<BrvCancellationToken> stop = cancellation;   // named: no temporary in the awaited call
        co_await api->send(std::move(request), std::move(progress), std::move(stop));
    } catch (const std::exception& error) {
        // A cancellation always gets the cancelled sentence; any other failure first names an
        // unreadable attachment, then falls back to the error's own sentence.
        failure = isCancellation(error)
            ? cancelledMessage
            : unreadableAttachment(sentAttachments).value_or(errorSentence(error, sendFailedMessage));
    }
    // If the model was destroyed during the upload, nothing is touched.
    if (!self)
        co_return;
    // Dropping the token makes a later cancelSending() do nothing.
    m_cancellation.reset();
    m_isSending = false;
    m_isAwaitingReply = false;
    if (failure)
        m_errorMessage = failure;
    else
        m_didSendSuccessfully = true;
    emit changed();
}

void GatewayBugReportViewModel::cancelSending()
{
    // Nothing happens unless an upload's token is held and canCancelSending() allows it.
    if (m_cancellation && canCancelSending())
        m_cancellation->cancel();
}

// Clearing the flag here lets the form's refresh() stop showing the success alert.
void GatewayBugReportViewModel::dismissSuccess()
{
    m_didSendSuccessfully = false;
    emit changed();
}

void GatewayBugReportViewModel::dismissFailure()
{
    m_errorMessage.reset();
    emit changed();
}
