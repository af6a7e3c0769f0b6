// The process's first steps, before any file is opened.
#pragma once

namespace quill {

// Opens descriptors 0 to 2 on /dev/null where the BBS left them closed, so that no data file
// ever gets one of them (and a stray write to the caller lands in no file); and ignores SIGPIPE
// and SIGXFSZ, so that a write to a line that is gone, or past the file size limit, fails (a
// dropped line, disk write error 101) instead of killing the program.
void PrepareStandardStreams();

}  // namespace quill
