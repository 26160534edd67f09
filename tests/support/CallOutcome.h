#pragma once

#include "BrivelAPI/Common/BrvErrors.h"

#include "tests/support/AwaitTask.h"

#include <string>

// How a cloud call ended, for tables of cases: "ok", or the failure's type, with the text of the
// server's error body or of an authorisation failure.
template <typename T>
std::string callOutcome(QCoro::Task<T> task)
{
    try {
        awaitTask(std::move(task));
        return "ok";
    } catch (const BrvErrorResponse& error) {
        return std::string("BrvErrorResponse: ") + error.what();
    } catch (const BrvHttpError& error) {
        return std::string("BrvHttpError: ") + error.what();
    } catch (const BrvBadGatewayError&) {
        return "BrvBadGatewayError";
    } catch (const BrvUnknownError&) {
        return "BrvUnknownError";
    } catch (const BrvHttpClientError&) {
        return "BrvHttpClientError";
    } catch (const BrvError& error) {
        return std::string("BrvError: ") + error.what();
    }
}
