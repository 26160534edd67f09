#pragma once

#include "tests/support/AwaitTask.h"

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <optional>
#include <typeinfo>

// Awaits the task and returns what it threw as E, for the test to look at further. A task that
// finishes, or throws something else, fails the test and gives none:
//     if (const auto error = expectThrows<BrvHttpClientError>(BrvStowAPI::upload(files, deviceId)))
//         EXPECT_EQ(error->kind(), Kind::invalidRequest);
template <typename E, typename T>
std::optional<E> expectThrows(QCoro::Task<T> task, std::chrono::milliseconds timeout = std::chrono::minutes(2))
{
    try {
        awaitTask(std::move(task), timeout);
    } catch (const E& error) {
        return error;
    } catch (const std::exception& other) {
        ADD_FAILURE() << "expected " << typeid(E).name() << ", the task threw " << typeid(other).name() << ": "
                      << other.what();
        return std::nullopt;
    }
    ADD_FAILURE() << "expected " << typeid(E).name() << ", the task finished without an error";
    return std::nullopt;
}
