/* The smallest door that shows what QUILLABY shows: the screens of a session, read from a file
 * of screens (each a 4-byte little-endian length and its bytes), one write each, the first at
 * start and every other after one key. The benchmark runs it beside QUILLABY for the same
 * session and holds every figure of QUILLABY against it.
 *
 *   minimal_door SCREENS [PLAYER.DAT BANK.DAT]
 *
 * With the two data files it also keeps the host's lock rules as a door must at the least: for
 * each, whether it is there, its lock file made, the first record read; and at the end what the
 * rules prescribe after the closing lines: a 200 ms pause, then player.dat's lock taken again,
 * which finds the door's own lock file and waits out its nine polls of 50 ms, breaks it and
 * makes it anew, the record written back, both locks removed. Each wait sleeps to its deadline
 * once, as the plainest door would. */
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

static char screens[1 << 20];
static char locks[2][4096];
static char player_record[236];

/* Makes the lock file; nonzero where it was made. */
static int MakeLock(const char* lock) {
  const int held = open(lock, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (held < 0) return 0;
  close(held);
  return 1;
}

/* The file's lock (its name with the last letter X), and its first record read. */
static int TakeAndRead(const char* path, char* lock, char* record, size_t record_size) {
  struct stat info;
  const size_t length = strlen(path);
  if (length == 0 || length >= sizeof locks[0] || stat(path, &info) != 0) return 0;
  memcpy(lock, path, length + 1);
  lock[length - 1] = 'X';
  if (!MakeLock(lock)) return 0;
  const int fd = open(path, O_RDWR | O_CLOEXEC);
  if (fd < 0) return 0;
  const ssize_t n = pread(fd, record, record_size, 0);
  close(fd);
  return n >= 0;
}

/* Sleeps until the deadline, in nanoseconds of the monotonic clock. */
static void SleepUntil(long long deadline_ns) {
  const struct timespec at = {(time_t)(deadline_ns / 1000000000), (long)(deadline_ns % 1000000000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, NULL) != 0) {
  }
}

static long long NowNs(void) {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return (long long)now.tv_sec * 1000000000 + now.tv_nsec;
}

/* The closing pause, then the lock rules' save of player.dat's record under its own lock;
 * nonzero where the record was written. */
static int PrescribedEnd(const char* player_dat) {
  SleepUntil(NowNs() + 200000000LL);
  const long long polls_from = NowNs();
  for (int poll = 1; !MakeLock(locks[0]); ++poll) {
    SleepUntil(polls_from + poll * 50000000LL);
    if (poll % 9 == 0) unlink(locks[0]);
  }
  const int fd = open(player_dat, O_RDWR | O_CLOEXEC);
  if (fd < 0) return 0;
  const ssize_t written = pwrite(fd, player_record, sizeof player_record, 0);
  close(fd);
  return written == (ssize_t)sizeof player_record;
}

int main(int argc, char** argv) {
  if (argc != 2 && argc != 4) return 2;
  char bank_record[6];
  /* player.dat's records are 236 bytes, bank.dat's 6. */
  if (argc == 4 && (!TakeAndRead(argv[2], locks[0], player_record, sizeof player_record) ||
                    !TakeAndRead(argv[3], locks[1], bank_record, sizeof bank_record)))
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
  const int saved_record = argc != 4 || PrescribedEnd(argv[2]);
  if (tty) tcsetattr(0, TCSANOW, &saved);
  for (int i = 0; i < 2; ++i)
    if (locks[i][0]) unlink(locks[i]);
  return saved_record ? 0 : 2;
}
