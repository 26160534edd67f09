/*
 * Builds a multipart/form-data request body. Parts are recorded as a name with either text or a
 * file path, and files are checked once when appended. body() returns a factory that builds a
 * fresh QHttpMultiPart from its own copy of the parts each time it is called. The boundary is
 * fixed per form, so contentType() and every built body agree.
 */
#include "BrivelAPI/Common/BrvMultipartFormData.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QMimeDatabase>
#include <QRandomGenerator>

BrvMultipartFormData::BrvMultipartFormData()
{
    // Four random 32-bit values are 16 bytes, which become a 32-digit hex suffix after the fixed
    // prefix.
    quint32 random[4];
    QRandomGenerator::system()->fillRange(random);
    m_boundary = "brivel.boundary." + QByteArray(reinterpret_cast<const char*>(random), sizeof(random)).toHex();
}

void BrvMultipartFormData::appendText(const QString& name, const QString& value)
{
    m_parts.append({name, value.toUtf8(), std::nullopt});
}

void BrvMultipartFormData::appendFile(const QString& name, const QString& path, Extension extension)
{
    // The part is kept even when refused; the refusal is reported through failure() instead.
    m_parts.append({name, {}, path});
    if (m_failure)
        return;   // only the first refusal counts
    const QFileInfo info(path);
    QString refusal;
    // The checks run in order and the first that fails names the refusal. A relative path such as
    // docs/a.pdf is refused before the disk is touched.
    if (path.isEmpty() || !info.isAbsolute())
        refusal = QStringLiteral("is not a file path");
    else if (info.fileName().isEmpty() || (extension == Extension::required && info.suffix().isEmpty()))
        refusal = QStringLiteral("has no file name extension");
    else if (!info.exists())
        refusal = QStringLiteral("does not exist");
    else if (!info.isFile())
        refusal = QStringLiteral("is not a regular file");
    else if (QFile file(path); !file.open(QIODevice::ReadOnly))
        refusal = QStringLiteral("cannot be read: ") + file.errorString();
    // The message names only the file's name, for example: The attachment "scan.pdf" does not
    // exist.
    if (!refusal.isEmpty())
        m_failure = QStringLiteral("The attachment \"%1\" %2.").arg(info.fileName(), refusal);
}

QString BrvMultipartFormData::contentType() const
{
    return QStringLiteral("multipart/form-data; boundary=") + QString::fromLatin1(m_boundary);
}

BrvMultipartBody BrvMultipartFormData::body() const
{
    // The lambda captures copies of the parts and the boundary, so appends made to this form later
    // do not change a body already handed out.
    return [parts = m_parts, boundary = m_boundary] {
        auto form = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
        form->setBoundary(boundary);
        for (const Part& part : parts) {
            QHttpPart httpPart;
            QByteArray disposition = "form-data; name=\"" + quoted(part.name) + '"';
            if (!part.filePath) {
                httpPart.setHeader(QNetworkRequest::ContentDispositionHeader, disposition);
                httpPart.setBody(part.text);
            } else {
                const QString fileName = QFileInfo(*part.filePath).fileName();
                disposition += "; filename=\"" + quoted(fileName) + '"';
                httpPart.setHeader(QNetworkRequest::ContentDispositionHeader, disposition);
                httpPart.setHeader(QNetworkRequest::ContentTypeHeader, mimeType(fileName));
                // Parented to the form, the file is deleted along with the form once the form is
                // destroyed.
                auto* file = new QFile(*part.filePath, form.get());   // owned by the form, read as it is sent
                if (!file->open(QIODevice::ReadOnly))
                    file->setFileName(QString());   // vanished since it was checked: the upload fails
                httpPart.setBodyDevice(file);
            }
            form->append(httpPart);
        }
        return form;
    };
}

QString BrvMultipartFormData::mimeType(const QString& fileName)
{
    static const QMimeDatabase database;
    // Only the extension is consulted, never the contents. An unknown extension gives the default
    // type, which is replaced by application/octet-stream.
    const QMimeType type = database.mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() ? type.name() : QStringLiteral("application/octet-stream");
}

QByteArray BrvMultipartFormData::quoted(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    // For example, a name a"b becomes a%22b, so it cannot close the quoted parameter or start a
    // new header line.
    bytes.replace('"', "%22").replace('\r', "%0D").replace('\n', "%0A");
    return bytes;
}
