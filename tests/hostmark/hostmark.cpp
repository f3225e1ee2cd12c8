// HOSTMARK: test tooling, never part of the installer. A host program (ELF)
// that, when the host runs it, creates HOST-RAN two directories above its
// own file: outside drive C: when it stands at C:\TW\NAME. The tests plant
// it under the names of DOS programs and check that the file never appears.
#include <fcntl.h>
#include <unistd.h>

#include <string>

int main() {
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return 1;
    std::string path(self, static_cast<size_t>(n));
    for (int up = 0; up < 3; ++up) path = path.substr(0, path.rfind('/'));
    int fd = open((path + "/HOST-RAN").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    return fd < 0 ? 1 : 0;
}
