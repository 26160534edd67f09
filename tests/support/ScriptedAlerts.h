#pragma once

#include "BrivelGateway/App/GatewayAlerts.h"

#include <QList>

// Answers each alert with the next of its answers (the index of a button), Cancel when none is left,
// and keeps every alert it was shown.
class ScriptedAlerts final : public GatewayAlerts {
public:
    QList<int> answers;
    QList<Alert> shown;
    int runModal(const Alert& alert) override
    {
        shown << alert;
        return answers.isEmpty() ? 1 : answers.takeFirst();
    }
    void showAbout(const QString&, const QString&) override {}
};
