// Catches what the module writes on the local console, as plain text, while it lives.
#pragma once

#include <cstdio>
#include <string>

#include "doorkit/local_console.h"

namespace quill::testing {

class ConsoleCapture {
 public:
  ConsoleCapture() : file_(std::tmpfile()) {
    stream_.fd = ::fileno(file_);
    stream_.ansi = false;
    ConsoleUse(&stream_);
  }
  ~ConsoleCapture() {
    ConsoleUse(nullptr);
    std::fclose(file_);
  }
  ConsoleCapture(const ConsoleCapture&) = delete;
  ConsoleCapture& operator=(const ConsoleCapture&) = delete;

  // Everything written so far.
  std::string Text() {
    ConsoleFlush();
    std::string text;
    std::rewind(file_);
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file_)) > 0;) text.append(chunk, n);
    return text;
  }

 private:
  FILE* file_;
  TerminalStream stream_;
};

}  // namespace quill::testing
