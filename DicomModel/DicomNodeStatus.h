#pragma once

#include <QColor>
#include <QJsonObject>
#include <QString>

// Whether a remote DICOM node can be reached, with a reason when it cannot or is not known.
class DicomNodeStatus {
public:
    enum class Kind { unknown, accessable, inaccessible };

    static DicomNodeStatus unknown(QString reason) { return DicomNodeStatus(Kind::unknown, std::move(reason)); }
    static DicomNodeStatus accessable() { return DicomNodeStatus(Kind::accessable, {}); }
    static DicomNodeStatus inaccessible(QString reason)
    {
        return DicomNodeStatus(Kind::inaccessible, std::move(reason));
    }

    Kind kind() const { return m_kind; }
    const QString& reason() const { return m_reason; }   // empty for accessable

    qint64 id() const;          // unknown 0, inaccessible 1, accessable 2
    QString title() const;      // "unknown", "offline", "online"
    QString imageName() const;  // the symbol shown beside the title
    QColor color() const;

    // {"<case>": {"reason": text}}, or {"accessable": {}}
    QJsonObject toJson() const;
    // Exactly one case key counts; other keys are ignored. Throws DicomModelDecodingError.
    static DicomNodeStatus fromJson(const QJsonObject& json);

    bool operator==(const DicomNodeStatus&) const = default;

private:
    DicomNodeStatus(Kind kind, QString reason) : m_kind(kind), m_reason(std::move(reason)) {}

    Kind m_kind;
    QString m_reason;
};
