#pragma once

#include <QCoro/QCoroTask>

// Whether the cloud service answers.
class BrvStatusAPI {
public:
    BrvStatusAPI() = default;

    // Returns when the service answered with a success; throws what the reply maps to otherwise.
    static QCoro::Task<> ping();
};
