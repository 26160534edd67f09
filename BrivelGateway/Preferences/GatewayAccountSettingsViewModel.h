#pragma once

#include "BrivelAPI/api/UserAPI/BrvUser.h"
#include "BrivelAPI/api/UserAPI/BrvUserWorkplace.h"

#include <QCoro/QCoroTask>
#include <QList>
#include <QObject>
#include <QString>

#include <optional>

class BrivelAuthViewModel;

// The signed-in user's cloud profile as the account pane edits it: the record last loaded, editable
// copies of its texts, the view or edit mode, and one success and one error sentence for the pane.
// Lives on the GUI thread.
//
// A load or save that was under way when clear() ran (the account was signed out) drops its result,
// and a save is sent only while the loaded record is still the signed-in user's, so one account's
// profile is never shown for, or written to, another.
class GatewayAccountSettingsViewModel : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool hasUser READ hasUser NOTIFY changed)
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY changed)
    Q_PROPERTY(QString firstName READ firstName WRITE setFirstName NOTIFY changed)
    Q_PROPERTY(QString middleName READ middleName WRITE setMiddleName NOTIFY changed)
    Q_PROPERTY(QString lastName READ lastName WRITE setLastName NOTIFY changed)
    Q_PROPERTY(QString suffix READ suffix WRITE setSuffix NOTIFY changed)
    Q_PROPERTY(QString profession READ profession WRITE setProfession NOTIFY changed)
    Q_PROPERTY(QString phoneNumber READ phoneNumber WRITE setPhoneNumber NOTIFY changed)
    Q_PROPERTY(QString workplace READ workplace WRITE setWorkplace NOTIFY changed)
    Q_PROPERTY(QString email READ email NOTIFY changed)
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(bool isSaving READ isSaving NOTIFY changed)
    Q_PROPERTY(bool isEditing READ isEditing NOTIFY changed)
    Q_PROPERTY(bool hasChanges READ hasChanges NOTIFY changed)
    Q_PROPERTY(bool canSave READ canSave NOTIFY changed)

public:
    inline static const QString accountUpdatedMessage = QStringLiteral("Account updated successfully.");
    inline static const QString accountChangedMessage =
        QStringLiteral("The signed-in account has changed. Reload the profile before saving.");

    explicit GatewayAccountSettingsViewModel(QObject* parent = nullptr);   // with BrivelAuthViewModel::shared()
    explicit GatewayAccountSettingsViewModel(BrivelAuthViewModel& auth, QObject* parent = nullptr);

    const std::optional<BrvUser>& user() const { return m_user; }
    bool hasUser() const { return m_user.has_value(); }
    const QString& title() const { return m_title; }
    const QString& firstName() const { return m_firstName; }
    const QString& middleName() const { return m_middleName; }
    const QString& lastName() const { return m_lastName; }
    const QString& suffix() const { return m_suffix; }
    const QString& profession() const { return m_profession; }
    const QString& phoneNumber() const { return m_phoneNumber; }
    const QString& workplace() const { return m_workplace; }
    const QString& email() const { return m_email; }
    const QList<BrvUserWorkplace>& workplaces() const { return m_workplaces; }
    bool isLoading() const { return m_isLoading; }
    bool isSaving() const { return m_isSaving; }
    bool isEditing() const { return m_isEditing; }
    const std::optional<QString>& successMessage() const { return m_successMessage; }
    const std::optional<QString>& errorMessage() const { return m_errorMessage; }

    void setTitle(const QString& text);
    void setFirstName(const QString& text);
    void setMiddleName(const QString& text);
    void setLastName(const QString& text);
    void setSuffix(const QString& text);
    void setProfession(const QString& text);
    void setPhoneNumber(const QString& text);
    void setWorkplace(const QString& text);
    // The pane sets these around a password change.
    void setSuccessMessage(std::optional<QString> message);
    void setErrorMessage(std::optional<QString> message);

    // Whether an edited text differs from the loaded record other than by white space at its ends.
    bool hasChanges() const;
    bool canSave() const { return m_isEditing && !m_isLoading && !m_isSaving && hasChanges(); }

    // Loads the user record and fills the fields; without force, does nothing while a load runs.
    QCoro::Task<> load(bool force);
    // Everything back to its initial value; a load or save under way drops its result.
    void clear();
    Q_INVOKABLE void beginEditing();
    Q_INVOKABLE void cancelEditing();
    // Sends the edited profile; does nothing while a save runs or before a record was loaded.
    QCoro::Task<> save();

    // Trimmed of white space at both ends; blank or absent is absent.
    static std::optional<QString> normalizedValue(const std::optional<QString>& text);
    // The user's own workplace text, else the name of the first linked workplace marked default.
    static std::optional<QString> resolvedWorkplace(const BrvUser& user);

signals:
    void changed();

private:
    void apply(const BrvUser& user);
    void setText(QString& field, const QString& text);

    BrivelAuthViewModel& m_auth;
    std::optional<BrvUser> m_user;
    QString m_title;
    QString m_firstName;
    QString m_middleName;
    QString m_lastName;
    QString m_suffix;
    QString m_profession;
    QString m_phoneNumber;
    QString m_workplace;
    QString m_email;
    QList<BrvUserWorkplace> m_workplaces;
    bool m_isLoading = false;
    bool m_isSaving = false;
    bool m_isEditing = false;
    std::optional<QString> m_successMessage;
    std::optional<QString> m_errorMessage;
    quint64 m_generation = 0;   // moves on at every clear(); a result of an earlier one is dropped
};
