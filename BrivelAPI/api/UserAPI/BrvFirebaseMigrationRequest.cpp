/*
 * Builds a migration body from the credentials first and the optional profile texts after.
 */
#include "BrivelAPI/api/UserAPI/BrvFirebaseMigrationRequest.h"

// Each argument is moved into its field exactly once; the initialiser list follows declaration
// order, which is also the order C++ runs it in.
BrvFirebaseMigrationRequest::BrvFirebaseMigrationRequest(QString email, QString password, QString confirmPassword,
                                                         std::optional<QString> firstName,
                                                         std::optional<QString> middleName,
                                                         std::optional<QString> lastName,
                                                         std::optional<QString> occupation)
    : email(std::move(email)),
      firstName(std::move(firstName)),
      middleName(std::move(middleName)),
      lastName(std::move(lastName)),
      occupation(std::move(occupation)),
      password(std::move(password)),
      confirmPassword(std::move(confirmPassword))
{
}
