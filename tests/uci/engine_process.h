// Runs the real engine binary as a child process and talks to it through pipes, every wait bounded.
#pragma once

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace velkoro::testing {

#ifndef VELKORO_WAIT_SCALE
#define VELKORO_WAIT_SCALE 1
#endif

// Every wait for the engine is a bound that catches a hang, never a measure of speed. One scale stretches them
// all: larger in the slow builds (the sanitizers), and larger again through VELKORO_WAIT_SCALE in the
// environment on a machine loaded with other work.
inline int wait_scale() {
    static const int scale = [] {
        const char* text = std::getenv("VELKORO_WAIT_SCALE");
        const int extra = text ? std::atoi(text) : 1;
        return VELKORO_WAIT_SCALE * (extra >= 1 && extra <= 100 ? extra : 1);
    }();
    return scale;
}
inline std::chrono::milliseconds patient(std::chrono::milliseconds bound) { return bound * wait_scale(); }

class engine_process {
  public:
    explicit engine_process(const char* binary = VELKORO_BINARY, std::vector<std::string> arguments = {}) {
        int to_child[2], from_child[2];
        if (pipe(to_child) != 0 || pipe(from_child) != 0) throw std::runtime_error("pipe failed");
        signal(SIGPIPE, SIG_IGN);
        pid_ = fork();
        if (pid_ < 0) throw std::runtime_error("fork failed");
        if (pid_ == 0) {
            dup2(to_child[0], 0);
            dup2(from_child[1], 1);
            close(to_child[0]);
            close(to_child[1]);
            close(from_child[0]);
            close(from_child[1]);
            std::vector<char*> argv{const_cast<char*>(binary)};
            for (std::string& argument : arguments) argv.push_back(argument.data());
            argv.push_back(nullptr);
            execv(binary, argv.data());
            _exit(127);
        }
        close(to_child[0]);
        close(from_child[1]);
        input_ = to_child[1];
        output_ = from_child[0];
        // VELKORO_TEST_SEARCH=tuned (or design) runs every session on that search, so that the same cases
        // check each search the Search option offers.
        if (const char* search = std::getenv("VELKORO_TEST_SEARCH"); search && arguments.empty())
            send_raw(std::string("setoption name Search value ") + search + "\n");
    }

    ~engine_process() {
        close_input();
        if (output_ >= 0) close(output_);
        if (!exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    engine_process(const engine_process&) = delete;
    engine_process& operator=(const engine_process&) = delete;

    // Writes text as it is (add the line feeds yourself); a burst arrives in one write where it fits the pipe.
    void send_raw(const std::string& text) {
        size_t sent = 0;
        while (sent < text.size()) {
            ssize_t n = write(input_, text.data() + sent, text.size() - sent);
            if (n < 0) {
                if (errno == EINTR) continue;
                throw std::runtime_error("engine closed its input");
            }
            sent += static_cast<size_t>(n);
        }
    }
    void send(const std::string& line) { send_raw(line + "\n"); }

    void close_input() {
        if (input_ >= 0) close(input_);
        input_ = -1;
    }

    // The next output line, or nothing if none arrives within the (scaled) timeout or the engine closed its
    // output.
    std::optional<std::string> read_line(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
        return read_line_by(std::chrono::steady_clock::now() + patient(timeout));
    }

    // The next output line, or nothing if none arrives before the deadline (not scaled: a period of watching).
    std::optional<std::string> read_line_by(std::chrono::steady_clock::time_point deadline) {
        for (;;) {
            size_t feed = pending_.find('\n');
            if (feed != std::string::npos) {
                std::string line = pending_.substr(0, feed);
                pending_.erase(0, feed + 1);
                return line;
            }
            auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || output_ < 0) return std::nullopt;
            pollfd readable{output_, POLLIN, 0};
            int ready = poll(&readable, 1, static_cast<int>(left.count()));
            if (ready < 0 && errno == EINTR) continue;
            if (ready <= 0) return std::nullopt;
            char chunk[4096];
            ssize_t n = read(output_, chunk, sizeof chunk);
            if (n <= 0) return std::nullopt;
            pending_.append(chunk, static_cast<size_t>(n));
        }
    }

    // Lines up to and including the first one equal to `last`; empty if it never comes within the (scaled)
    // timeout.
    std::vector<std::string> read_until(const std::string& last,
                                        std::chrono::milliseconds timeout = std::chrono::milliseconds(10000)) {
        std::vector<std::string> lines;
        const auto deadline = std::chrono::steady_clock::now() + patient(timeout);
        while (auto line = read_line_by(deadline)) {
            lines.push_back(*line);
            if (*line == last) return lines;
        }
        return {};
    }

    // Skips the banner: everything up to and including its closing empty line.
    bool skip_banner() { return !read_until("").empty(); }

    // The exit status once the engine has ended, or nothing if it is still running after the (scaled) timeout.
    std::optional<int> wait_exit(std::chrono::milliseconds timeout = std::chrono::milliseconds(5000)) {
        auto deadline = std::chrono::steady_clock::now() + patient(timeout);
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                exited_ = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            usleep(2000);
        }
        return std::nullopt;
    }

  private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    bool exited_ = false;
    std::string pending_;
};

}  // namespace velkoro::testing
