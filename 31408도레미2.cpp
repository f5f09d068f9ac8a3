// Writes the sum of 3 and 5, then the identification line, to standard output.
// Exits with 0, or with 1 and one line on standard error when the output is lost.

// The C library's own headers: g++'s C++ wrappers (<cstdio> and the rest) are
// made for glibc and do not compile against musl, which the Linux releases use.
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

int main()
{
    int32_t first = 3;
    int32_t second = 5;
    int32_t sum = first + second;

    printf("%d\n", sum);
    // "31408", then the three syllables of the name in code page 949: B5B5 B7B9 B9CC.
    puts("31408\xB5\xB5\xB7\xB9\xB9\xCC");

    // The buffered lines reach the system here: a failure on the way, or on
    // closing, must not pass for success.
    if (fflush(stdout) != 0 || ferror(stdout) != 0 || fclose(stdout) != 0) {
        fprintf(stderr, "write error: %s\n", strerror(errno));
        return 1;
    }
    return 0;
}
