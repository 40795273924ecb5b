// SPDX-License-Identifier: MIT
// Test helper: captures what std::cout and std::cerr receive, for exact comparisons.
#ifndef NORVALIN_TESTS_CAPTURE_H
#define NORVALIN_TESTS_CAPTURE_H

#include <iostream>
#include <sstream>
#include <string>

namespace norvalin_test {

/// Redirects std::cout and std::cerr into string buffers for its lifetime and restores
/// both streams (buffers and format flags) afterwards.
class Capture {
  public:
    Capture()
        : old_out_(std::cout.rdbuf(out_.rdbuf())),
          old_err_(std::cerr.rdbuf(err_.rdbuf())),
          out_flags_(std::cout.flags()) {}
    ~Capture() {
        std::cout.rdbuf(old_out_);
        std::cerr.rdbuf(old_err_);
        std::cout.flags(out_flags_);
    }
    Capture(const Capture&) = delete;
    Capture& operator=(const Capture&) = delete;

    std::string out() const { return out_.str(); }
    std::string err() const { return err_.str(); }

  private:
    std::ostringstream out_;
    std::ostringstream err_;
    std::streambuf* old_out_;
    std::streambuf* old_err_;
    std::ios_base::fmtflags out_flags_;
};

/// The exact three-line report of a refusal.
inline std::string report(const std::string& location, const std::string& message) {
    return "== Norvalin Error Info : " + location + "\n * " + message + "\n\n";
}

}  // namespace norvalin_test

#endif  // NORVALIN_TESTS_CAPTURE_H
