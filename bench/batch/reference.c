/* The yardstick of the batch benchmark: a minimal C program that reads the
 * same redirected input as the calculator (two "m,d,y" lines ended by CR,
 * then the reply key N or E), counts the days by a day-number formula and
 * writes a transcript of the same lines and about the same size: the title
 * block once, the echoed entries, the dates line, the totals line with the
 * years to three decimals in integer arithmetic, the hours, the weekday
 * count and the reply prompt. Input is read and output written in blocks of
 * 64 KiB.
 *
 * Build: cc -O2 -o reference reference.c
 * Run:   ./reference < input > transcript
 */
#define _POSIX_C_SOURCE 200809L

#include <errno.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char out_buffer[1 << 16];
static size_t out_used;

static void Flush(void) {
  size_t done = 0;
  while (done < out_used) {
    const ssize_t n = write(1, out_buffer + done, out_used - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) exit(1);
    done += (size_t)n;
  }
  out_used = 0;
}

static void Put(const char *text, size_t length) {
  if (out_used + length > sizeof out_buffer) Flush();
  memcpy(out_buffer + out_used, text, length);
  out_used += length;
}

#define PUT_LITERAL(text) Put(text, sizeof(text) - 1)

static void PutLine(const char *text, size_t length) {
  Put(text, length);
  PUT_LITERAL("\r\n");
}

/* The second print zone begins in column 15. */
static const char kZone[] = "              ";

/* A whole number as the calculator prints it: a blank for the sign of a
 * number that is not negative, the digits, a blank after them. */
static void PutNumber(int64_t value) {
  char text[24];
  char *p = text + sizeof text;
  uint64_t magnitude =
      value < 0 ? (uint64_t)(-(value + 1)) + 1 : (uint64_t)value;
  *--p = ' ';
  do {
    *--p = (char)('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  *--p = value < 0 ? '-' : ' ';
  Put(p, (size_t)(text + sizeof text - p));
}

/* Thousandths as a decimal with up to three places, without a leading
 * zero and without trailing zeros: 82 gives " .082 ", 1161 " 1.161 ". */
static void PutThousandths(int64_t k) {
  char text[32];
  size_t n = 0;
  const uint64_t magnitude = k < 0 ? (uint64_t)(-k) : (uint64_t)k;
  const uint64_t whole = magnitude / 1000;
  const unsigned fraction = (unsigned)(magnitude % 1000);
  text[n++] = k < 0 ? '-' : ' ';
  if (whole != 0 || fraction == 0) {
    char digits[24];
    size_t d = 0;
    uint64_t w = whole;
    do {
      digits[d++] = (char)('0' + w % 10);
      w /= 10;
    } while (w != 0);
    while (d > 0) text[n++] = digits[--d];
  }
  if (fraction != 0) {
    const char digits[3] = {(char)('0' + fraction / 100),
                            (char)('0' + fraction / 10 % 10),
                            (char)('0' + fraction % 10)};
    size_t places = 3;
    while (digits[places - 1] == '0') --places;
    text[n++] = '.';
    memcpy(text + n, digits, places);
    n += places;
  }
  text[n++] = ' ';
  Put(text, n);
}

/* Days before the first of each month in a common year. */
static const int kDaysBefore[13] = {0,   0,   31,  59,  90,  120, 151,
                                    181, 212, 243, 273, 304, 334};

/* The day number in a calendar in which every fourth year is a leap year,
 * for years from 1 on; a month outside 1 to 12 counts no days. */
static int64_t DayNumber(int64_t month, int64_t day, int64_t year) {
  const int64_t before_year = 365 * year + (year + 3) / 4;
  const int64_t before_month =
      month >= 1 && month <= 12 ? kDaysBefore[month] : 0;
  const int leap_day = year % 4 == 0 && month > 2;
  return before_year + before_month + day + leap_day;
}

struct Date {
  int64_t month, day, year;
};

/* Standard input, read in blocks. */
static char in_buffer[1 << 16];
static size_t in_used;
static size_t in_size;

/* The next input byte, or -1 at the end of the input. */
static int NextByte(void) {
  if (in_used == in_size) {
    ssize_t n;
    do {
      n = read(0, in_buffer, sizeof in_buffer);
    } while (n < 0 && errno == EINTR);
    if (n <= 0) return -1;
    in_size = (size_t)n;
    in_used = 0;
  }
  return (unsigned char)in_buffer[in_used++];
}

/* Reads one entry line up to its CR, at most 255 characters as in the
 * calculator's line editor. */
static int ReadLine(char *text, size_t *length) {
  size_t n = 0;
  for (;;) {
    const int c = NextByte();
    if (c < 0) return 0;
    if (c == '\r') break;
    if (n < 255) text[n++] = (char)c;
  }
  *length = n;
  return 1;
}

static int64_t ParseNumber(const char **p, const char *end) {
  int64_t value = 0;
  while (*p < end && **p >= '0' && **p <= '9')
    value = value * 10 + *(*p)++ - '0';
  if (*p < end && **p == ',') ++*p;
  return value;
}

static struct Date ParseDate(const char *text, size_t length) {
  struct Date date;
  const char *end = text + length;
  date.month = ParseNumber(&text, end);
  date.day = ParseNumber(&text, end);
  date.year = ParseNumber(&text, end);
  return date;
}

static int ReadEntry(const char *label, size_t label_length,
                     struct Date *date) {
  char text[256];
  size_t length;
  Put(kZone, sizeof kZone - 1);
  Put(label, label_length);
  PUT_LITERAL("? ");
  if (!ReadLine(text, &length)) {
    PUT_LITERAL("\r\nInput past end of file\r\n");
    return 0;
  }
  PutLine(text, length);
  *date = ParseDate(text, length);
  return 1;
}

static void PutDate(const struct Date *date) {
  PutNumber(date->month);
  PUT_LITERAL("/");
  PutNumber(date->day);
  PUT_LITERAL("/");
  PutNumber(date->year);
}

int main(void) {
  PUT_LITERAL("\r\n\r\n");
  PUT_LITERAL("                    ***   KALENDRIX   ***\r\n\r\n");
  PUT_LITERAL("                                by Tessivar\r\n\r\n\r\n");
  PUT_LITERAL(
      "              Enter Starting and Ending Dates as ( Month, Day, Year ) "
      "...\r\n");

  for (;;) {
    struct Date start, end;
    if (!ReadEntry("Starting Date :  ", 17, &start)) break;
    PUT_LITERAL("\r\n");
    if (!ReadEntry("Ending Date :    ", 17, &end)) break;
    PUT_LITERAL("\r\n\r\n");

    const int32_t days =
        (int32_t)(DayNumber(end.month, end.day, end.year) -
                  DayNumber(start.month, start.day, start.year));
    Put(kZone, sizeof kZone - 1);
    PutDate(&start);
    PUT_LITERAL("   --->   ");
    PutDate(&end);
    PUT_LITERAL("   :\r\n\r\n");

    /* floor(T * 11483375 / 2^22 + 1/2): the span in thousandths of years. */
    const int64_t thousandths = ((int64_t)days * 11483375 + (1 << 21)) >> 22;
    const int32_t hours = (int32_t)((uint32_t)days * 24u);
    const int32_t remainder = ((days % 7) + 7) % 7;
    Put(kZone, sizeof kZone - 1);
    PUT_LITERAL("Total Time =");
    PutNumber(days);
    PUT_LITERAL("Days =");
    PutThousandths(thousandths);
    PUT_LITERAL("Years =");
    PutNumber(hours);
    PUT_LITERAL("Hours\r\n\r\n\r\n");
    PUT_LITERAL(
        "              To determine the day of the week of the starting "
        "date,\r\n");
    PUT_LITERAL(
        "              start with the day of the week of the ending date,\r\n");
    PUT_LITERAL("              and count forward");
    PutNumber(7 - remainder);
    PUT_LITERAL("days of the week.\r\n");

    int next = 0;
    for (;;) {
      PUT_LITERAL("\r\n\r\n              (N)ext  or  (E)xit  ?\r\n");
      const int reply = NextByte();
      if (reply < 0) break;
      if (reply == 'N' || reply == 'n') {
        next = 1;
        break;
      }
      if (reply == 'E' || reply == 'e') break;
      PUT_LITERAL("\a              N OR E ONLY !   Select again ...\r\n");
    }
    if (!next) break;
  }
  Flush();
  return 0;
}
