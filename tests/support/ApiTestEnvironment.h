#pragma once

#include "tests/support/SecretServiceSession.h"
#include "tests/support/TestHome.h"

#include <gtest/gtest.h>

#include <memory>

// What every test process of the cloud client needs: a private HOME, a private Secret Service under
// it, and the gateway's bundle identity. Register it once per test file, under a name of the file's
// own (the files of a test program may be compiled as one):
//     const auto* const fooTestEnvironment = ::testing::AddGlobalTestEnvironment(new ApiTestEnvironment);
// A test program holds several test files, each registering its environment: the first one set up
// serves the whole program and the others stay idle (they must be of the same kind).
class ApiTestEnvironment : public ::testing::Environment {
public:
    void SetUp() override;
    void TearDown() override;

    static SecretServiceSession& secretService();

protected:
    // False for an environment that stays idle because another one serves the program.
    bool serves() const { return m_serves; }

private:
    bool m_serves = false;
    std::unique_ptr<TestHome> m_home;
    std::unique_ptr<SecretServiceSession> m_secretService;
};
