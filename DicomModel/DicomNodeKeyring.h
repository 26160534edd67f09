#pragma once

#include "DicomModel/DicomModelErrors.h"

#include <QString>

#include <optional>

struct DicomNode;

// The WADO passwords of remote nodes in the user's keyring (the freedesktop Secret Service, never a
// plaintext file), one item per node id. The calls block on the keyring daemon: coroutines make
// them on a worker (runOnWorker).
class DicomNodeKeyring {
public:
    DicomNodeKeyring() = delete;

    // None when the keyring holds no password for the node; throws DicomModelKeyringError when the
    // keyring cannot be read.
    static std::optional<QString> wadoPassword(const QString& nodeId);
    // Stores the password, or removes it for none. Throws DicomModelKeyringError.
    static void setWadoPassword(const QString& nodeId, const std::optional<QString>& password);

    // The node's wadoSettings.password under its id; a node without an id throws.
    static void storeWadoPassword(const DicomNode& node);
    static DicomNode withWadoPassword(DicomNode node);
};

class DicomModelKeyringError final : public DicomModelError {
public:
    explicit DicomModelKeyringError(QString underlying)
        : DicomModelError("The keyring could not be reached."), m_underlying(std::move(underlying))
    {
    }
    const QString& underlying() const { return m_underlying; }

private:
    QString m_underlying;
};
