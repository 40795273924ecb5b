// SPDX-License-Identifier: MIT
// Norvalin: the named, self-describing root of the class tree.
#ifndef NORVALIN_NOBJECT_H
#define NORVALIN_NOBJECT_H

#include <string>
#include <utility>

#include "norvalin_export.h"  // NORVALIN_EXPORT: what a shared build exports

/// Norvalin: dense matrices and vectors of double, the classes of this library.
namespace Norvalin {

/// Root of the library's classes: every object carries the name of its class and a
/// name chosen by its user. Both appear in the object's description and the class
/// name opens the location of every error report the object writes.
class NORVALIN_EXPORT NObject {
  public:
    /// An object with an empty object name and the class name "NObject".
    NObject();
    virtual ~NObject();

    /// Replaces the object name. Any text is accepted, unchanged.
    virtual void Object_Name(std::string name) { object_name = std::move(name); }

    /// Returns a copy of the object name.
    virtual std::string Object_Name() { return object_name; }

    /// Two lines: "Class Name: <class_name>\n" and "Object Name: <object_name>\n".
    virtual std::string ToString() {
        return "Class Name: " + class_name + "\n" + "Object Name: " + object_name + "\n";
    }

    /// The user-given name; empty until set through Object_Name(std::string).
    std::string object_name;
    /// The class-name text, set by each constructor of the tree and never changed after.
    std::string class_name;
};

}  // namespace Norvalin

#endif  // NORVALIN_NOBJECT_H
