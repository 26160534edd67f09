#pragma once

#include "BrivelAPI/Common/BrvEmptyResponse.h"
#include "BrivelAPI/api/AuthenticationAPI/BrvLoginRequest.h"
#include "BrivelAPI/api/AuthenticationAPI/BrvLoginResponse.h"
#include "BrivelAPI/api/AuthenticationAPI/BrvRegistrationRequest.h"

#include <QCoro/QCoroTask>

// Registration, sign-in and sign-out. Sign-in keeps the token and user id in the keyring and opens
// the push channel; sign-out clears both and closes it. A failed call changes neither.
class BrvAuthenticationAPI {
public:
    BrvAuthenticationAPI() = default;

    static QCoro::Task<BrvEmptyResponse> registerUser(BrvRegistrationRequest request);
    // The registration of the sibling viewer application.
    static QCoro::Task<BrvEmptyResponse> registerToOrlunMD(BrvRegistrationRequest request);
    // On success stores the token unchanged and the user id, then starts the push channel. The keyring
    // is written off the GUI thread, which goes on while the keyring takes its time. A keyring that
    // refuses the credentials fails the sign-in with BrvKeychainError and leaves the earlier ones.
    static QCoro::Task<BrvLoginResponse> login(BrvLoginRequest request);
    // On success clears the token, then the user id, then closes the push channel with code 1001.
    static QCoro::Task<BrvEmptyResponse> logout();
};
