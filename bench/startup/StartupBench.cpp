// Measures, under one private Xvfb server, how long a program takes from exec until its first
// top-level window is mapped, and its peak resident memory; then compares the game with a
// minimal Qt main window, the two taking turns, and reads the CPU the game uses while its clock
// runs. Each figure is printed beside its target; the exit status is 1 when one is missed.
//
//   startup_bench GAME BASELINE [runs] [idle-seconds] [ratio target] [RSS target MB]
// idle-seconds 0 leaves the CPU reading out.

#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <signal.h>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

using Clock = std::chrono::steady_clock;

struct Run
{
    double mappedMs;
    long peakRssKb;
};

pid_t spawn(const std::vector<std::string> &argv)
{
    std::vector<char *> args;
    for (const auto &arg : argv)
        args.push_back(const_cast<char *>(arg.c_str()));
    args.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, args[0], nullptr, nullptr, args.data(), environ) != 0) {
        std::perror(args[0]);
        std::exit(2);
    }
    return pid;
}

// Waits until a window becomes mapped on the root window; with no window manager the
// program's top-level window is a direct child of the root.
bool waitForMap(xcb_connection_t *connection, std::chrono::seconds timeout)
{
    const auto deadline = Clock::now() + timeout;
    const int fd = xcb_get_file_descriptor(connection);
    while (Clock::now() < deadline) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            const bool mapped = (event->response_type & ~0x80) == XCB_MAP_NOTIFY;
            std::free(event);
            if (mapped)
                return true;
        }
        fd_set fds;
        FD_ZERO(&fds);
        FD_SET(fd, &fds);
        timeval tick { 0, 1000 };
        select(fd + 1, &fds, nullptr, nullptr, &tick);
    }
    return false;
}

long finish(pid_t pid)
{
    kill(pid, SIGTERM);
    int status = 0;
    rusage usage {};
    wait4(pid, &status, 0, &usage);
    return usage.ru_maxrss;
}

Run measureOnce(xcb_connection_t *connection, const std::string &program)
{
    const auto start = Clock::now();
    const pid_t pid = spawn({ program });
    if (!waitForMap(connection, std::chrono::seconds(20))) {
        std::fprintf(stderr, "%s mapped no window\n", program.c_str());
        std::exit(1);
    }
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    // Let it settle so the peak includes what it does right after showing.
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return { ms, finish(pid) };
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

struct Series
{
    std::vector<double> mappedMs;
    std::vector<double> peakRssMb;

    void add(const Run &run)
    {
        mappedMs.push_back(run.mappedMs);
        peakRssMb.push_back(run.peakRssKb / 1024.0);
    }
};

// The two programs take turns, and which goes first alternates, so that a stretch of a busy
// machine slows both alike instead of whichever happened to run through it.
std::pair<Series, Series> measureAlternating(
    xcb_connection_t *connection, const std::string &game, const std::string &baseline, int runs)
{
    Series ours, base;
    // Not counted: the first start of each reads its libraries from disk.
    measureOnce(connection, baseline);
    measureOnce(connection, game);
    for (int i = 0; i < runs; ++i) {
        if (i % 2 == 0) {
            base.add(measureOnce(connection, baseline));
            ours.add(measureOnce(connection, game));
        } else {
            ours.add(measureOnce(connection, game));
            base.add(measureOnce(connection, baseline));
        }
    }
    return { ours, base };
}

double cpuSeconds(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // utime and stime are fields 14 and 15, counted after the command name's closing paren.
    std::size_t position = text.rfind(')') + 2;
    long values[15] {};
    for (int field = 3; field <= 15; ++field) {
        const std::size_t next = text.find(' ', position);
        values[field - 1] = std::atol(text.substr(position, next - position).c_str());
        position = next + 1;
    }
    return double(values[13] + values[14]) / sysconf(_SC_CLK_TCK);
}

double idleCpuPercent(xcb_connection_t *connection, const std::string &program, int seconds)
{
    const pid_t pid = spawn({ program });
    waitForMap(connection, std::chrono::seconds(20));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const double before = cpuSeconds(pid);
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double used = cpuSeconds(pid) - before;
    finish(pid);
    return 100.0 * used / seconds;
}

bool report(const char *what, double value, const char *unit, double target)
{
    const bool met = value <= target;
    std::printf("%-44s %8.2f%s (target <= %.2f%s: %s)\n", what, value, unit, target, unit,
        met ? "met" : "MISSED");
    return met;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr,
            "usage: %s GAME BASELINE [runs] [idle-seconds] [ratio target] [RSS target MB]\n",
            argv[0]);
        return 2;
    }
    const std::string game = argv[1];
    const std::string baseline = argv[2];
    const int runs = argc > 3 ? std::atoi(argv[3]) : 10;
    const int idleSeconds = argc > 4 ? std::atoi(argv[4]) : 30;
    const double ratioTarget = argc > 5 ? std::atof(argv[5]) : 1.10;
    const double rssTargetMb = argc > 6 ? std::atof(argv[6]) : 15.0;
    constexpr double IdleCpuTargetPercent = 0.3;

    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection)) {
        std::fprintf(stderr, "no X server at DISPLAY\n");
        return 2;
    }
    xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const uint32_t mask = XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_EVENT_MASK, &mask);
    xcb_flush(connection);

    const auto [ours, base] = measureAlternating(connection, game, baseline, runs);
    std::vector<double> pairRatios;
    for (int i = 0; i < runs; ++i)
        pairRatios.push_back(ours.mappedMs[i] / base.mappedMs[i]);
    std::sort(pairRatios.begin(), pairRatios.end());

    const double oursMs = median(ours.mappedMs);
    const double baseMs = median(base.mappedMs);
    const double oursRss = median(ours.peakRssMb);
    const double baseRss = median(base.peakRssMb);
    std::printf("medians of %d alternating runs     exec→mapped     peak RSS\n", runs);
    std::printf("%-32s %11.1f ms %9.1f MB\n", "minimal Qt main window", baseMs, baseRss);
    std::printf("%-32s %11.1f ms %9.1f MB\n", "Brivando", oursMs, oursRss);
    std::printf("the runs' own ratios, game over the window beside it: %.2f to %.2f\n",
        pairRatios.front(), pairRatios.back());
    bool met = report("start-up over the minimal window", oursMs / baseMs, "x", ratioTarget);
    met &= report("peak RSS over the minimal window", oursRss - baseRss, " MB", rssTargetMb);
    if (idleSeconds > 0) {
        const double cpu = idleCpuPercent(connection, game, idleSeconds);
        std::printf("(CPU measured over %d s while the clock runs)\n", idleSeconds);
        met &= report("CPU while the clock runs", cpu, " %", IdleCpuTargetPercent);
    }
    xcb_disconnect(connection);
    return met ? 0 : 1;
}
