/* The plain reader the batch download is measured against: connects to a
 * gopher server, sends the selector and copies the socket into a file with
 * read(2) and write(2), nothing else; with "sync", the file is made durable
 * with fsync(2) before it is closed, as the program's saves are.
 *
 *   c_reader HOST PORT SELECTOR OUTFILE [BUFFER_KIB [sync]]   (128 KiB) */
#include <fcntl.h>
#include <netdb.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

static int write_all(int fd, const char *bytes, ssize_t count)
{
    while (count > 0) {
        ssize_t n = write(fd, bytes, (size_t)count);
        if (n <= 0) return -1;
        bytes += n;
        count -= n;
    }
    return 0;
}

int main(int argc, char **argv)
{
    struct addrinfo hints, *found;
    size_t size = (argc > 5 ? (size_t)atoi(argv[5]) : 128) * 1024;
    int sync = argc > 6 && strcmp(argv[6], "sync") == 0;
    char *buffer = malloc(size);
    int sock, out;
    ssize_t n;
    if (argc < 5 || size == 0 || !buffer) {
        fprintf(stderr, "usage: c_reader HOST PORT SELECTOR OUTFILE [BUFFER_KIB [sync]]\n");
        return 2;
    }
    memset(&hints, 0, sizeof hints);
    hints.ai_socktype = SOCK_STREAM;
    if (getaddrinfo(argv[1], argv[2], &hints, &found) != 0) return 1;
    sock = socket(found->ai_family, SOCK_STREAM, 0);
    if (sock < 0 || connect(sock, found->ai_addr, found->ai_addrlen) != 0) return 1;
    freeaddrinfo(found);
    if (write_all(sock, argv[3], (ssize_t)strlen(argv[3])) != 0 || write_all(sock, "\r\n", 2) != 0)
        return 1;
    out = open(argv[4], O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0) return 1;
    while ((n = read(sock, buffer, size)) > 0)
        if (write_all(out, buffer, n) != 0) return 1;
    if (n < 0 || (sync && fsync(out) != 0)) return 1;
    return close(out) != 0;
}
