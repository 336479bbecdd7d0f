/* Floor: a program that wakes once a second on the second and formats the
   time, as the cheapest possible clock would. */
#include <stdio.h>
#include <time.h>

int main(void) {
  char text[64];
  for (;;) {
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    struct timespec next = {now.tv_sec + 1, 0};
    clock_nanosleep(CLOCK_REALTIME, TIMER_ABSTIME, &next, NULL);
    time_t t = time(NULL);
    struct tm local;
    localtime_r(&t, &local);
    strftime(text, sizeof text, "%H:%M", &local);
  }
  return 0;
}
