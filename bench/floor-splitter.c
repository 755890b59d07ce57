/* floor-splitter: the benchmark's floor, a careful 256 KiB-block splitter in
 * plain C, with the divider's block size. Usage: floor-splitter SOURCE
 * TARGET_BASE MARKER
 *
 * Reads 256 KiB at a time, finds the LFs with memchr, carries a line that
 * crosses a block into a growing buffer, and writes through a 256 KiB
 * buffer. A line ending in CR LF or LF is written with CR LF. A line that
 * begins with MARKER starts piece n + 1, named TARGET_BASE n, or with "@"
 * behind it when that name is taken. Prints the number of pieces. It knows
 * nothing of NUL or 0x1A bytes: the benchmark's sources hold none. */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { Block = 256 * 1024 };

static const char* targetBase;
static const char* marker;
static size_t markerLength;
static int out = -1;
static char outBuffer[Block];
static size_t outCount;
static long pieces;
static long lines;
static char* carry; /* a line that crosses blocks */
static size_t carried, carryCapacity;

static void die(const char* what, const char* name) {
    fprintf(stderr, "floor-splitter: %s '%s'\n", what, name);
    exit(1);
}

static void flushOut(void) {
    size_t done = 0;
    while (done < outCount) {
        ssize_t written = write(out, outBuffer + done, outCount - done);
        if (written <= 0)
            die("cannot write", "piece");
        done += (size_t)written;
    }
    outCount = 0;
}

static void put(const char* bytes, size_t count) {
    while (count > 0) {
        size_t taken = Block - outCount < count ? Block - outCount : count;
        memcpy(outBuffer + outCount, bytes, taken);
        outCount += taken;
        bytes += taken;
        count -= taken;
        if (outCount == Block)
            flushOut();
    }
}

static void openNextPiece(void) {
    char name[4096];
    struct stat status;
    if (out >= 0) {
        flushOut();
        if (close(out) != 0)
            die("cannot close", "piece");
    }
    ++pieces;
    snprintf(name, sizeof name, "%s%ld", targetBase, pieces);
    if (lstat(name, &status) == 0 && !S_ISDIR(status.st_mode))
        strcat(name, "@");
    out = open(name, O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (out < 0)
        die("cannot create", name);
}

/* One whole line without its LF. */
static void line(const char* text, size_t length) {
    if (length > 0 && text[length - 1] == '\r')
        --length;
    if (lines++ > 0 && length >= markerLength && memcmp(text, marker, markerLength) == 0)
        openNextPiece();
    put(text, length);
    put("\r\n", 2);
}

/* Appends bytes to the line carried across blocks. */
static void carryOn(const char* bytes, size_t count) {
    if (carried + count > carryCapacity) {
        carryCapacity = (carried + count) * 2;
        if (!(carry = realloc(carry, carryCapacity)))
            die("out of memory for a line of", "source");
    }
    memcpy(carry + carried, bytes, count);
    carried += count;
}

int main(int argc, char** argv) {
    static char block[Block];
    ssize_t got;
    if (argc != 4) {
        fputs("Usage: floor-splitter SOURCE TARGET_BASE MARKER\n", stderr);
        return 2;
    }
    targetBase = argv[2];
    marker = argv[3];
    markerLength = strlen(marker);
    int in = open(argv[1], O_RDONLY);
    if (in < 0)
        die("cannot open", argv[1]);
    openNextPiece();
    while ((got = read(in, block, Block)) > 0) {
        const char* start = block;
        const char* end = block + got;
        const char* lf;
        while ((lf = memchr(start, '\n', (size_t)(end - start))) != NULL) {
            if (carried > 0) {
                carryOn(start, (size_t)(lf - start));
                line(carry, carried);
                carried = 0;
            } else {
                line(start, (size_t)(lf - start));
            }
            start = lf + 1;
        }
        if (start < end)
            carryOn(start, (size_t)(end - start));
    }
    if (got < 0)
        die("cannot read", argv[1]);
    if (carried > 0)
        line(carry, carried);
    flushOut();
    if (close(out) != 0)
        die("cannot close", "piece");
    printf("%ld\n", pieces);
    return 0;
}
