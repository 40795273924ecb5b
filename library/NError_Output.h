// SPDX-License-Identifier: MIT
// Norvalin: the writer of the library's error reports.
#ifndef NORVALIN_NERROR_OUTPUT_H
#define NORVALIN_NERROR_OUTPUT_H

#include <iostream>
#include <string>

namespace Norvalin {
/// Input and output of the library: the writer of its error reports.
namespace IO {

/// Groups the one writer through which every refusal of the library is reported.
/// It has no state and no instances.
class NError_Output {
  public:
    NError_Output() = delete;

    /// Writes a three-line report to standard error, each line flushed.
    ///
    ///     == Norvalin Error Info : <location>
    ///      * <message>
    ///     <empty line>
    ///
    /// `location` is "<class name>::<operation>" of the refusing object. The state of
    /// std::cerr is not inspected: a report on a failed stream is lost silently.
    static void Puts(std::string location, std::string message) {
        std::cerr << "== Norvalin Error Info : " << location << std::endl;
        std::cerr << " * " << message << std::endl;
        std::cerr << std::endl;
    }
};

}  // namespace IO
}  // namespace Norvalin

#endif  // NORVALIN_NERROR_OUTPUT_H
