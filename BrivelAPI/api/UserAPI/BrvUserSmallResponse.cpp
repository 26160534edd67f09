/*
 * Defines the all-field constructor of BrvUserSmallResponse, moving each argument into its member.
 * Because email arrives as a plain QString, a record built this way always holds an email, while
 * the other optionals stay empty only when passed empty. The initializer list follows the members'
 * declaration order, which is the order C++ initializes them in.
 */
#include "BrivelAPI/api/UserAPI/BrvUserSmallResponse.h"

BrvUserSmallResponse::BrvUserSmallResponse(qint64 id, std::optional<QString> suffix, std::optional<QString> title,
                                           std::optional<QString> phoneNumber, QString email,
                                           std::optional<QString> lastName, std::optional<QString> middleName,
                                           std::optional<QString> firstName, std::optional<QString> avatarId,
                                           std::optional<QString> magicLink)
    : id(id),
      email(std::move(email)),
      suffix(std::move(suffix)),
      title(std::move(title)),
      lastName(std::move(lastName)),
      middleName(std::move(middleName)),
      firstName(std::move(firstName)),
      avatarId(std::move(avatarId)),
      phoneNumber(std::move(phoneNumber)),
      magicLink(std::move(magicLink))
{
}
