#pragma once

#include "BrivelAPI/Common/BrvEmptyResponse.h"
#include "BrivelAPI/api/AuthenticationAPI/BrvLoginRequest.h"
#include "BrivelAPI/api/AuthenticationAPI/BrvLoginResponse.h"
#include "BrivelAPI/api/AuthenticationAPI/BrvRegistrationRequest.h"

#include <QCoro/QCoroTask>

#include <concepts>

// What a class-level registration and sign-in client offers, so that callers can be written against
// any type that has it (BrvAuthenticationAPI, or a stand-in).
template <typename T>
concept BrvAuthenticationAPIProtocol = requires(BrvRegistrationRequest registration, BrvLoginRequest login) {
    { T::registerUser(registration) } -> std::same_as<QCoro::Task<BrvEmptyResponse>>;
    { T::login(login) } -> std::same_as<QCoro::Task<BrvLoginResponse>>;
};
