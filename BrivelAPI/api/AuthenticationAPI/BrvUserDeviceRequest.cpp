/*
 * Gathers this machine's model, host name, system version and locale language into a device
 * description, reading the DMI product-name file for the model.
 */
#include "BrivelAPI/api/AuthenticationAPI/BrvUserDeviceRequest.h"


#include <QFile>
#include <QStringDecoder>
#include <QSysInfo>

namespace {

bool isTrimmed(QChar character)
{
    // Control characters count along with white space, so a NUL or line break at either end of the
    // file's text is cut off.
    return character.isSpace() || character.category() == QChar::Other_Control;
}

} // namespace

BrvUserDeviceRequest::BrvUserDeviceRequest(std::optional<QString> pushId, QString deviceId, QString clientVersion)
    : deviceId(std::move(deviceId)),
      model(readModel()),
      name(hostName()),
      systemName(QStringLiteral("MacOS")),
      type(QStringLiteral("iMac")),
      systemVersion(QSysInfo::prettyProductName()),
      pushNotificationId(std::move(pushId)),
      clientVersion(std::move(clientVersion)),
      languageCode(languageCodeOf(QLocale::system()))
{
}

QString BrvUserDeviceRequest::modelFrom(const std::optional<QByteArray>& productName)
{
    if (!productName)
        return QStringLiteral("Unknown");
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = decoder.decode(*productName);
    if (decoder.hasError())
        return QStringLiteral("Unknown");
    // Two indices close in from both ends; for " Box 1\n", first stops at 1 and last at 6, giving
    // "Box 1".
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && isTrimmed(text.at(first)))
        ++first;
    while (last > first && isTrimmed(text.at(last - 1)))
        --last;
    return text.mid(first, last - first);
}

QString BrvUserDeviceRequest::readModel(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives "Unknown", the same as bytes that are not UTF-8.
    if (!file.open(QIODevice::ReadOnly))
        return modelFrom(std::nullopt);
    return modelFrom(file.readAll());
}

QString BrvUserDeviceRequest::hostName()
{
    const QString name = QSysInfo::machineHostName();
    return name.isEmpty() ? QStringLiteral("mac") : name;
}

std::optional<QString> BrvUserDeviceRequest::languageCodeOf(const QLocale& locale)
{
    const QLocale::Language language = locale.language();
    // The C and any-language values name no real language, so they give no code; a German locale
    // gives "de".
    if (language == QLocale::C || language == QLocale::AnyLanguage)
        return std::nullopt;
    const QString code = QLocale::languageToCode(language);
    return code.isEmpty() ? std::nullopt : std::optional<QString>(code);
}
