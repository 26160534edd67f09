/*
 * Holds the signed-in user's profile for the account pane, with editable copies of its texts and
 * the load and save flows behind them. load() fetches the record and apply() copies it into the
 * text fields. The setters edit those copies, and hasChanges() compares them with the loaded
 * record after trimming and Unicode normalisation. save() checks that the same user is still
 * signed in, sends the normalised texts, applies the returned record and refreshes the auth state.
 * Each await is followed by a check of a QPointer and of the generation counter that clear()
 * advances, so a result that arrives after destruction or sign-out is thrown away.
 */
#include "BrivelGateway/Preferences/GatewayAccountSettingsViewModel.h"

#include "BrivelGateway/App/BrivelAuthViewModel.h"
#include "BrivelGateway/App/ErrorSentence.h"
#include "BrivelAPI/Common/BrvKeychain.h"
#include "BrivelAPI/Common/NetworkSettings.h"
#include "BrivelAPI/api/UserAPI/BrvUpdateUserRequest.h"
#include "BrivelAPI/api/UserAPI/BrvUserAPI.h"
#include "KorUtils/Concurrency/RunOnWorker.h"

#include <QPointer>

#include <exception>

namespace {

// Canonically equivalent texts count as equal; case matters.
bool sameText(const std::optional<QString>& a, const std::optional<QString>& b)
{
    // Two absent values are equal and absent never equals present; otherwise both are compared in
    // NFC, so a precomposed "é" equals "e" followed by a combining accent.
    if (!a || !b)
        return a.has_value() == b.has_value();
    return a->normalized(QString::NormalizationForm_C) == b->normalized(QString::NormalizationForm_C);
}

} // namespace

GatewayAccountSettingsViewModel::GatewayAccountSettingsViewModel(QObject* parent)
    : GatewayAccountSettingsViewModel(BrivelAuthViewModel::shared(), parent)
{
}

GatewayAccountSettingsViewModel::GatewayAccountSettingsViewModel(BrivelAuthViewModel& auth, QObject* parent)
    : QObject(parent), m_auth(auth)
{
}

void GatewayAccountSettingsViewModel::setText(QString& field, const QString& text)
{
    // Equal text emits nothing, so writing back an unchanged value does not make the views redraw.
    if (field == text)
        return;
    field = text;
    emit changed();
}

void GatewayAccountSettingsViewModel::setTitle(const QString& text) { setText(m_title, text); }
void GatewayAccountSettingsViewModel::setFirstName(const QString& text) { setText(m_firstName, text); }
void GatewayAccountSettingsViewModel::setMiddleName(const QString& text) { setText(m_middleName, text); }
void GatewayAccountSettingsViewModel::setLastName(const QString& text) { setText(m_lastName, text); }
void GatewayAccountSettingsViewModel::setSuffix(const QString& text) { setText(m_suffix, text); }
void GatewayAccountSettingsViewModel::setProfession(const QString& text) { setText(m_profession, text); }
void GatewayAccountSettingsViewModel::setPhoneNumber(const QString& text) { setText(m_phoneNumber, text); }
void GatewayAccountSettingsViewModel::setWorkplace(const QString& text) { setText(m_workplace, text); }

// Unlike the text setters, these emit even when the message is unchanged.
void GatewayAccountSettingsViewModel::setSuccessMessage(std::optional<QString> message)
{
    m_successMessage = std::move(message);
    emit changed();
}

void GatewayAccountSettingsViewModel::setErrorMessage(std::optional<QString> message)
{
    m_errorMessage = std::move(message);
    emit changed();
}

// For example, "  Ann " gives "Ann", while "   " and an absent value both give absent.
std::optional<QString> GatewayAccountSettingsViewModel::normalizedValue(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    return trimmed;
}

// If the own workplace text is blank, the first linked entry marked default decides; a blank name
// there gives absent.
std::optional<QString> GatewayAccountSettingsViewModel::resolvedWorkplace(const BrvUser& user)
{
    if (std::optional<QString> own = normalizedValue(user.workplace))
        return own;
    for (const BrvUserWorkplace& linked : user.workplaces) {
        if (linked.isDefault)
            return normalizedValue(linked.name);   // only the first default entry counts
    }
    return std::nullopt;
}

// Keeps the record for later comparison and cancel, and turns absent values into empty strings for
// editing; the workplace field is filled from the resolved value, not the raw field.
void GatewayAccountSettingsViewModel::apply(const BrvUser& user)
{
    m_user = user;
    m_title = user.title.value_or(QString());
    m_firstName = user.firstName.value_or(QString());
    m_middleName = user.middleName.value_or(QString());
    m_lastName = user.lastName.value_or(QString());
    m_suffix = user.suffix.value_or(QString());
    m_profession = user.profession.value_or(QString());
    m_phoneNumber = user.phoneNumber.value_or(QString());
    m_workplace = resolvedWorkplace(user).value_or(QString());
    m_email = user.email.value_or(QString());
    m_workplaces = user.workplaces;
}

bool GatewayAccountSettingsViewModel::hasChanges() const
{
    // With no record loaded there is nothing to differ from.
    if (!m_user)
        return false;
    const std::pair<const QString&, const std::optional<QString>&> fields[] = {
        {m_title, m_user->title},           {m_firstName, m_user->firstName}, {m_middleName, m_user->middleName},
        {m_lastName, m_user->lastName},     {m_suffix, m_user->suffix},       {m_profession, m_user->profession},
        {m_phoneNumber, m_user->phoneNumber},
    };
    for (const auto& [edited, stored] : fields) {
        // Both sides are normalised, so a stored absent title against an edited "  " counts as
        // unchanged.
        if (!sameText(normalizedValue(edited), normalizedValue(stored)))
            return true;
    }
    // The workplace is compared with the resolved value, because that is what apply() put into the
    // field.
    return !sameText(normalizedValue(m_workplace), resolvedWorkplace(*m_user));
}

QCoro::Task<> GatewayAccountSettingsViewModel::load(bool force)
{
    // A forced load starts even while another load runs; each then applies whatever it receives.
    if (m_isLoading && !force)
        co_return;
    m_isLoading = true;
    m_errorMessage.reset();
    // Only a forced load clears the success sentence, so a plain reload keeps a message such as
    // "Account updated successfully."
    if (force)
        m_successMessage.reset();
    emit changed();

    // Together, the captured generation and the QPointer tell, after the await, whether clear()
    // ran or the object was destroyed.
    const quint64 generation = m_generation;
    QPointer self(this);
    std::optional<BrvUser> loaded;
    std::optional<QString> failure;
    try {
        loaded = co_await BrvUserAPI::getUser();
    } catch (const std::exception& error) {
        failure = errorSentence(error);
    }
    // A dropped result leaves the flags alone; clear() has already reset them.
    if (!self || generation != m_generation)
        co_return;
    if (loaded) {
        apply(*loaded);
        // A fresh record replaces any edits and leaves edit mode.
        m_isEditing = false;
    } else {
        // On failure the previous record and the edited texts stay as they were.
        m_errorMessage = failure;
    }
    m_isLoading = false;
    emit changed();
}

void GatewayAccountSettingsViewModel::clear()
{
    // Moving the generation on makes every load or save still waiting drop its result.
    ++m_generation;
    m_user.reset();
    for (QString* field : {&m_title, &m_firstName, &m_middleName, &m_lastName, &m_suffix, &m_profession,
                           &m_phoneNumber, &m_workplace, &m_email})
        field->clear();
    m_workplaces.clear();
    m_isLoading = false;
    m_isSaving = false;
    m_isEditing = false;
    m_successMessage.reset();
    m_errorMessage.reset();
    emit changed();
}

void GatewayAccountSettingsViewModel::beginEditing()
{
    // Editing needs a loaded record to compare with and to restore on cancel.
    if (!m_user)
        return;
    m_successMessage.reset();
    m_errorMessage.reset();
    m_isEditing = true;
    emit changed();
}

void GatewayAccountSettingsViewModel::cancelEditing()
{
    if (m_user) {
        // Applying the stored record again throws away the edits.
        apply(*m_user);
        m_successMessage.reset();
        m_errorMessage.reset();
    }
    m_isEditing = false;
    emit changed();
}

QCoro::Task<> GatewayAccountSettingsViewModel::save()
{
    // Guards against a second save and against saving before any record was loaded.
    if (m_isSaving || !m_user)
        co_return;
    m_isSaving = true;
    m_successMessage.reset();
    m_errorMessage.reset();
    emit changed();

    const quint64 generation = m_generation;
    QPointer self(this);
    // The request is built from the loaded record, and then the edited texts, with blank meaning
    // absent, replace the name, profession, phone and workplace fields.
    BrvUpdateUserRequest request(*m_user);
    request.Title = normalizedValue(m_title);
    request.FirstName = normalizedValue(m_firstName);
    request.MiddleName = normalizedValue(m_middleName);
    request.LastName = normalizedValue(m_lastName);
    request.Suffix = normalizedValue(m_suffix);
    request.Profession = normalizedValue(m_profession);
    request.PhoneNumber = normalizedValue(m_phoneNumber);
    request.Workplace = normalizedValue(m_workplace);
    // Taken before any await, so the comparison uses the record that was edited.
    const qint64 loadedId = m_user->id;

    // The update goes to whoever is signed in now: never send one account's profile to another.
    std::optional<qint64> signedInId;
    std::optional<QString> failure;
    try {
        signedInId = co_await runOnWorker(BrvKeychain::shared().callerPool(), [] { return NetworkSettings::userId(); });
    } catch (const std::exception& error) {
        failure = errorSentence(error);
    }
    if (!self || generation != m_generation)
        co_return;
    std::optional<BrvUser> saved;
    // An absent signed-in id also differs from the loaded id, so a save after sign-out fails with
    // accountChangedMessage.
    if (!failure && signedInId != loadedId)
        failure = accountChangedMessage;
    if (!failure) {
        try {
            saved = co_await BrvUserAPI::updateUser(std::move(request));
        } catch (const std::exception& error) {
            failure = errorSentence(error);
        }
        if (!self || generation != m_generation)
            co_return;
    }
    // Covers both a failed id check and a failed update; the edits stay in place and edit mode
    // continues.
    if (!saved) {
        m_errorMessage = failure;
        m_isSaving = false;
        emit changed();
        co_return;
    }
    apply(*saved);
    m_isEditing = false;
    m_successMessage = accountUpdatedMessage;
    emit changed();
    // m_isSaving stays true until the auth refresh ends, so canSave() remains false while the
    // shared auth state is still being updated.
    co_await m_auth.refresh(false);
    if (!self || generation != m_generation)
        co_return;
    m_isSaving = false;
    emit changed();
}
