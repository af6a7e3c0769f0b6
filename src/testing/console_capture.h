// Catches what the module writes on a run's local console, as plain text, while it lives.
#pragma once

#include <cstdio>
#include <string>

#include "doorkit/local_console.h"

namespace quill::testing {

class ConsoleCapture {
 public:
  explicit ConsoleCapture(Console& console) : console_(console), file_(std::tmpfile()) {
    stream_.Fd = ::fileno(file_);
    stream_.Ansi = false;
    console_.Stream = &stream_;
  }
  ~ConsoleCapture() {
    console_.Stream = nullptr;
    std::fclose(file_);
  }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  // Everything written so far.
  std::string Text() {
    StreamFlush(stream_);
    std::string text;
    std::rewind(file_);
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file_)) > 0;) text.append(chunk, n);
    return text;
  }

 private:
  Console& console_;
  FILE* file_;
  TerminalStream stream_;
};

}  // namespace quill::testing
