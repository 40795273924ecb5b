// SPDX-License-Identifier: MIT
#include "NObject.h"

namespace Norvalin {

NObject::NObject() : class_name("NObject") {}

NObject::~NObject() = default;

}  // namespace Norvalin
