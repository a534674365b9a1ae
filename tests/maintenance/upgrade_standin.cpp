// A stand-in for the program in the helper's tests: notes each start (with
// its arguments) in "standin.log" beside itself. With "--linger MS" it
// stays that long and, just before it ends, notes what "data.txt" then
// holds, so a test can tell whether the helper waited for it.

#include <unistd.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace {

std::string OwnFolder() {
    char path[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    std::string exe(path, n > 0 ? static_cast<size_t>(n) : 0);
    return exe.substr(0, exe.rfind('/'));
}

}  // namespace

int main(int argc, char* argv[]) {
    const std::string folder = OwnFolder();
    std::ofstream log(folder + "/standin.log", std::ios::app);
    log << "start";
    for (int i = 1; i < argc; ++i) log << ' ' << argv[i];
    log << std::endl;
    if (argc == 3 && std::string(argv[1]) == "--linger") {
        std::this_thread::sleep_for(std::chrono::milliseconds(std::stoi(argv[2])));
        std::ifstream data(folder + "/data.txt");
        std::string content;
        std::getline(data, content);
        log << "saw " << content << std::endl << "end" << std::endl;
    }
    return 0;
}
