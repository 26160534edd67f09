/*
 * Keeps WADO passwords in the Secret Service through libsecret's blocking calls, one item per node
 * id under a single schema whose only attribute is "node". Every call turns a reported GError into
 * DicomModelKeyringError, freeing it first, and an empty id is refused before the keyring is
 * touched.
 */
#include "DicomModel/DicomNodeKeyring.h"

#include "DicomModel/DicomNode.h"

// Qt's "signals" keyword would rename a field of GLib's headers.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <memory>

namespace {

const SecretSchema* schema()
{
    // Static so the pointer handed to libsecret stays valid for every call; the entry with a null
    // name ends the attribute list.
    static const SecretSchema wadoPasswords = {
        "com.brivel.DicomModel.WadoPassword",
        SECRET_SCHEMA_NONE,
        {{"node", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
    return &wadoPasswords;
}

void throwIfFailed(GError* error)
{
    if (!error)
        return;
    const QString message = QString::fromUtf8(error->message);
    // Freed before the throw, because nothing frees it afterwards.
    g_error_free(error);
    throw DicomModelKeyringError(message);
}

QByteArray nodeAttribute(const QString& nodeId)
{
    if (nodeId.isEmpty())
        throw DicomModelKeyringError(QStringLiteral("The node has no id to keep its password under."));
    return nodeId.toUtf8();
}

} // namespace

std::optional<QString> DicomNodeKeyring::wadoPassword(const QString& nodeId)
{
    const QByteArray node = nodeAttribute(nodeId);
    GError* error = nullptr;
    // The trailing nullptr ends the attribute pairs; a null result with no error means no item
    // matches the node.
    gchar* secret = secret_password_lookup_sync(schema(), nullptr, &error, "node", node.constData(), nullptr);
    throwIfFailed(error);
    if (!secret)
        return std::nullopt;
    const QString password = QString::fromUtf8(secret);
    // Freed with libsecret's own call once it has been copied into the QString.
    secret_password_free(secret);
    return password;
}

void DicomNodeKeyring::setWadoPassword(const QString& nodeId, const std::optional<QString>& password)
{
    const QByteArray node = nodeAttribute(nodeId);
    GError* error = nullptr;
    if (password) {
        const QByteArray label = "WADO password of DICOM node " + node;
        const QByteArray secret = password->toUtf8();
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.constData(), secret.constData(), nullptr,
                                   &error, "node", node.constData(), nullptr);
    } else {
        // Clearing removes every item matching the node, so none leaves no password behind.
        secret_password_clear_sync(schema(), nullptr, &error, "node", node.constData(), nullptr);
    }
    throwIfFailed(error);
}

void DicomNodeKeyring::storeWadoPassword(const DicomNode& node)
{
    setWadoPassword(node.id(), node.wadoSettings.password);
}

DicomNode DicomNodeKeyring::withWadoPassword(DicomNode node)
{
    node.wadoSettings.password = wadoPassword(node.id());
    return node;
}
