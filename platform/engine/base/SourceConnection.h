#pragma once
// How the places that open a user's database read its connection string and password, the same way the allowed
// values' database source does (AllowedValuesSource.h): "Name=Value;" pairs with names in lower case (nothing when
// the string does not parse), and the password the string names by key, through the program's resolver (nothing
// without a resolver or a key).

#include <QString>

#include <map>
#include <optional>

namespace FormsController {

std::optional<std::map<QString, QString>> ParseSourceConnectionString(const QString& connectionString);
std::optional<QString> ResolveSourcePassword(const QString& connectionString);

}  // namespace FormsController
