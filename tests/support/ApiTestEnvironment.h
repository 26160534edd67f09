#pragma once

#include "tests/support/SecretServiceSession.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <memory>

// What every test process of the cloud client needs: a private HOME, a private Secret Service under
// it, and the gateway's bundle identity. Register it once per test file:
//     const auto* const environment = ::testing::AddGlobalTestEnvironment(new ApiTestEnvironment);
class ApiTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

    static SecretServiceSession& secretService();

private:
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<SecretServiceSession> m_secretService;
};
