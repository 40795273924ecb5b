// SPDX-License-Identifier: MIT
// Test helper: records what a standard stream receives together with every flush.
#ifndef NORVALIN_TESTS_STREAM_RECORDER_H
#define NORVALIN_TESTS_STREAM_RECORDER_H

#include <ostream>
#include <streambuf>
#include <string>

namespace norvalin_test {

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

}  // namespace norvalin_test

#endif  // NORVALIN_TESTS_STREAM_RECORDER_H
