// Writes the sum of 3 and 5, then the identification line, to standard output.
// Exits with 0, or with 1 and one line on standard error when the output is lost.

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>

int main()
{
    std::int32_t first = 3;
    std::int32_t second = 5;
    std::int32_t sum = first + second;

    std::printf("%d\n", sum);
    // "31408", then the three syllables of the name in code page 949: B5B5 B7B9 B9CC.
    std::puts("31408\xB5\xB5\xB7\xB9\xB9\xCC");

    // The buffered lines reach the system here: a failure on the way, or on
    // closing, must not pass for success.
    if (std::fflush(stdout) != 0 || std::ferror(stdout) != 0 || std::fclose(stdout) != 0) {
        std::fprintf(stderr, "write error: %s\n", std::strerror(errno));
        return 1;
    }
    return 0;
}
