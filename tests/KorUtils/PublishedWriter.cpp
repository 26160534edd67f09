// Assigns one published value in a separate process and ends at once, without clean-up, so a test
// can check that the assignment alone made it to the disk.
#include "KorUtils/PropertyWrappers/Published.h"

#include <QCoreApplication>

#include <cstdlib>
#include <unistd.h>

int main(int argc, char* argv[])
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() != 5)
        return 2;
    UserDefaults defaults(arguments[1]);
    const QString& key = arguments[2];
    const QString& kind = arguments[3];
    const QString& value = arguments[4];
    if (kind == QStringLiteral("integer")) {
        Published<qint64> published(key, 0, defaults);
        published = value.toLongLong();
    } else if (kind == QStringLiteral("string")) {
        Published<QString> published(key, QString(), defaults);
        published = value;
    } else if (kind == QStringLiteral("data")) {
        Published<QByteArray> published(key, QByteArray(), defaults);
        published = value.toUtf8();
    } else {
        return 2;
    }
    _exit(0);
}
