/* The smallest door that shows what QUILLABY shows: the screens of a session, read from a file
 * of screens (each a 4-byte little-endian length and its bytes), one write each, the first at
 * start and every other after one key. The benchmark runs it beside QUILLABY for the same
 * session and holds every figure of QUILLABY against it.
 *
 *   minimal_door SCREENS [PLAYER.DAT BANK.DAT]
 *
 * With the two data files it also keeps the host's lock rules as a door must at the least: for
 * each, whether it is there, its lock file made, the first record read; both locks removed at
 * the end. */
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

static char screens[1 << 20];
static char locks[2][4096];

/* The file's lock (its name with the last letter X), and its first record read. */
static int TakeAndRead(const char* path, char* lock, size_t record_size) {
  struct stat info;
  const size_t length = strlen(path);
  if (length == 0 || length >= sizeof locks[0] || stat(path, &info) != 0) return 0;
  memcpy(lock, path, length + 1);
  lock[length - 1] = 'X';
  const int held = open(lock, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (held < 0) return 0;
  close(held);
  const int fd = open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return 0;
  char record[256];
  const ssize_t n = pread(fd, record, record_size, 0);
  close(fd);
  return n >= 0;
}

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) return 2;
  /* player.dat's records are 236 bytes, bank.dat's 6. */
  if (argc == 4 && (!TakeAndRead(argv[2], locks[0], 236) || !TakeAndRead(argv[3], locks[1], 6)))
    return 2;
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
  for (int i = 0; i < 2; ++i)
    if (locks[i][0]) unlink(locks[i]);
  return 0;
}
