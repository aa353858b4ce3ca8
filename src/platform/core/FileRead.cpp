/*
 * Opens the path without waiting, checks the type and size of what was opened, then reads it in 64
 * KiB pieces. Every failure leaves `out` empty and a reason in `error`; success leaves `error`
 * untouched.
 */
#include "platform/core/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace eng {

bool readRegularFile(const std::string& path, std::string& out, std::string& error, size_t maxBytes) {
  out.clear();
  // O_NONBLOCK: opening a FIFO must not wait for a writer; the type check
  // below then refuses it.
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    error = errno == ENOENT ? "no such file" : "cannot read the file";
    return false;
  }
  struct FdCloser {
    int fd;
    ~FdCloser() { ::close(fd); }
  } closer{fd};
  // Asks the descriptor, not the path, so the file checked is the file read even if the path is
  // replaced meanwhile.
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = "cannot read the file";
    return false;
  }
  if (S_ISDIR(st.st_mode)) {
    error = "a folder, not a file";
    return false;
  }
  if (!S_ISREG(st.st_mode)) {
    error = "not a regular file";
    return false;
  }
  auto tooLarge = [&] {
    error = "larger than " + std::to_string(maxBytes >> 20) + " MiB";
    // Below 1 MiB the shift above would give 0, so the limit is stated in bytes.
    if (maxBytes < (1u << 20)) error = "larger than " + std::to_string(maxBytes) + " bytes";
    return false;
  };
  // Refused before reserve, so an oversized file costs no memory.
  if (size_t(st.st_size) > maxBytes) return tooLarge();
  out.reserve(size_t(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      // A signal interrupted the read before any data came; try again.
      if (errno == EINTR) continue;
      error = "cannot read the file";
      out.clear();
      return false;
    }
    if (n == 0) break;
    // The file may grow while it is read.
    if (out.size() + size_t(n) > maxBytes) {
      out.clear();
      return tooLarge();
    }
    out.append(buf, size_t(n));
  }
  return true;
}

}  // namespace eng
