#pragma once
// What an operation of the manager face that changes the cloud answers: none on success, else
// the text the owner is shown.
#include <QString>
#include <optional>

namespace manager {

using MaybeText = std::optional<QString>;

}  // namespace manager
