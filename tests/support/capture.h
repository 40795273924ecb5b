// SPDX-License-Identifier: MIT
// Test support: what std::cout and std::cerr receive, as text, with or without the flushes.
#ifndef NORVALIN_TESTS_SUPPORT_CAPTURE_H
#define NORVALIN_TESTS_SUPPORT_CAPTURE_H

#include <iostream>
#include <ostream>
#include <sstream>
#include <streambuf>
#include <string>

namespace norvalin_test {

/// Redirects std::cout and std::cerr into string buffers for its lifetime. By default it
/// restores standard output's format flags afterwards too; with Flags::Keep they stay as
/// the code under test left them, so a print's sticky scientific flag lasts for the rest
/// of a sequence, as it does in a program.
class Capture {
  public:
    enum class Flags { Restore, Keep };

    explicit Capture(Flags flags = Flags::Restore)
        : old_out_(std::cout.rdbuf(out_.rdbuf())),
          old_err_(std::cerr.rdbuf(err_.rdbuf())),
          out_flags_(std::cout.flags()),
          restore_flags_(flags == Flags::Restore) {}
    ~Capture() {
        std::cout.rdbuf(old_out_);
        std::cerr.rdbuf(old_err_);
        if (restore_flags_) {
            std::cout.flags(out_flags_);
        }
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
    bool restore_flags_;
};

/// Written into the trace wherever the stream was flushed.
#define NORVALIN_FLUSH "<flush>"

/// Replaces the buffer of `stream` for its lifetime and records the characters written
/// and the flushes in between them. The stream is unbuffered towards the recorder, so
/// every flush (std::endl, std::flush, unitbuf) shows in the trace exactly where it
/// happened. Restores the stream's buffer and format flags afterwards. `unitbuf` is
/// cleared while recording so that std::cerr shows only the flushes its writer asks for.
class StreamRecorder : private std::streambuf {
  public:
    explicit StreamRecorder(std::ostream& stream)
        : stream_(stream), old_buf_(stream.rdbuf(this)), old_flags_(stream.flags()) {
        stream_.unsetf(std::ios_base::unitbuf);
    }
    ~StreamRecorder() override {
        stream_.rdbuf(old_buf_);
        stream_.flags(old_flags_);
    }
    StreamRecorder(const StreamRecorder&) = delete;
    StreamRecorder& operator=(const StreamRecorder&) = delete;

    /// The characters written, with NORVALIN_FLUSH at every flush.
    const std::string& trace() const { return trace_; }
    /// The characters written, without the flush marks.
    const std::string& text() const { return text_; }

  private:
    int_type overflow(int_type c) override {
        if (!traits_type::eq_int_type(c, traits_type::eof())) {
            trace_ += traits_type::to_char_type(c);
            text_ += traits_type::to_char_type(c);
        }
        return traits_type::not_eof(c);
    }
    std::streamsize xsputn(const char* s, std::streamsize n) override {
        trace_.append(s, static_cast<std::size_t>(n));
        text_.append(s, static_cast<std::size_t>(n));
        return n;
    }
    int sync() override {
        trace_ += NORVALIN_FLUSH;
        return 0;
    }

    std::ostream& stream_;
    std::streambuf* old_buf_;
    std::ios_base::fmtflags old_flags_;
    std::string trace_;
    std::string text_;
};

/// Runs `op` with `stream`'s buffer replaced by a string and returns what it wrote; the
/// buffer is restored when `op` throws too.
template <typename Op>
std::string captured(std::ostream& stream, Op op) {
    std::ostringstream text;
    std::streambuf* old = stream.rdbuf(text.rdbuf());
    try {
        op();
    } catch (...) {
        stream.rdbuf(old);
        throw;
    }
    stream.rdbuf(old);
    return text.str();
}

}  // namespace norvalin_test

#endif  // NORVALIN_TESTS_SUPPORT_CAPTURE_H
