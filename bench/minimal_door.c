/* The smallest door that shows what QUILLABY shows: the screens of a session, read from a file
 * of screens (each a 4-byte little-endian length and its bytes), one write each, the first at
 * start and every other after one key. The benchmark runs it beside QUILLABY for the same
 * session and holds every figure of QUILLABY against it. */
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

static char screens[1 << 20];

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  const int fd = open(argv[1], O_RDONLY);
  if (fd < 0) return 2;
  ssize_t size = 0, n;
  while ((n = read(fd, screens + size, sizeof screens - (size_t)size)) > 0) size += n;
  close(fd);

  struct termios saved, raw;
  const int tty = tcgetattr(0, &saved) == 0;
  if (tty) {
    raw = saved;
    raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO | ISIG);
    raw.c_oflag &= ~(tcflag_t)OPOST; /* the screens hold their own CR LF */
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(0, TCSANOW, &raw);
  }
  for (ssize_t at = 0; at + 4 <= size;) {
    const unsigned char* p = (const unsigned char*)screens + at;
    const size_t length = p[0] | p[1] << 8 | p[2] << 16 | (size_t)p[3] << 24;
    if (at > 0) {
      char key;
      if (read(0, &key, 1) != 1) break;
    }
    if (write(1, screens + at + 4, length) != (ssize_t)length) break;
    at += 4 + (ssize_t)length;
  }
  if (tty) tcsetattr(0, TCSANOW, &saved);
  return 0;
}
