#include "BrivelGateway/App/AboutPanel.h"

#include "KorUtils/AppInfo.h"

#include <QMessageBox>

namespace AboutPanel {

QString text()
{
    return QStringLiteral("Brivel Gateway\nVersion %1 (%2)").arg(AppInfo::version(), AppInfo::build());
}

void show()
{
    QMessageBox::about(nullptr, title, text());
}

} // namespace AboutPanel
