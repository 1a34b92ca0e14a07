// The batch runner (see batch.h): planning, the local and the Dask
// executors, the report.
#include "batch.h"

#include "batchworker.h"
#include "fdio.h"
#include "json.h"
#include "sha256.h"

#include "jdhostboot.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

// Runs one Lisp program over many drawings, one worker process per drawing, and turns how each
// worker ended into a JSON result line. batchMain parses the options, reads the program and the
// answers, expands folders into files and hashes the job. It writes a "skipped" line for each
// drawing that the report already shows this job has done, and builds a Job for each of the rest,
// whose command line starts with this executable. runLocal or runDask runs those jobs and hands
// each end to the Finished callback, which uses resultOf to make the line and Reporter to write
// it. The signal handler only sets g_interrupted, which both executors check on each pass to stop
// early; environ is passed to every spawned process.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// Printed to stdout for -h or --help and exit 0, and to stderr after any parse error before
// batchMain returns 2.
const char* const kBatchUsage =
    "usage: ravn batch PROGRAM.lsp DRAWING.dxf|FOLDER... [options]\n"
    "  for each drawing (a folder stands for the .dxf files under it): open it,\n"
    "  load PROGRAM, run --command if given, save it; one JSON line per drawing\n"
    "  -j N              N worker processes at once (default: the processors)\n"
    "  --command NAME    run the command NAME (a C: function) after loading\n"
    "  --output-dir DIR  save into DIR (same file names) instead of in place\n"
    "  --no-save         do not save the drawings\n"
    "  --report FILE     append the result lines to FILE too; drawings with a\n"
    "                    success line there for the same job and content are\n"
    "                    skipped\n"
    "  --force           run every drawing even when the report has it done\n"
    "  --input ANSWERS   answer input requests from ANSWERS (else they cancel)\n"
    "  --support DIR     add DIR to the support path (also RAVN_SUPPORT); the\n"
    "                    start-up files come only from there\n"
    "  --no-startup      do not run the start-up files\n"
    "  --timeout S       stop a drawing's worker after S seconds (default 600)\n"
    "  --scheduler URL   run the drawings on a Dask cluster (tcp://host:8786)\n"
    "  --progress, --no-progress   the progress bar (default: on a terminal)\n";

// Set only by onInterrupt, for SIGINT, SIGTERM and SIGHUP; volatile sig_atomic_t lets the executor
// loops see the handler's write, and they test it once per pass.
volatile std::sig_atomic_t g_interrupted = 0;

void onInterrupt(int) { g_interrupted = 1; }

// Reads the whole file as raw bytes; when the open fails `ok` is false and the result is empty, so
// callers must check `ok` rather than the text.
std::string readFile(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    return ok ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string();
}

// lexically_normal drops "." and ".." without touching the file system, so symbolic links are not
// resolved: with the working folder /w, "a/../b.dxf" becomes "/w/b.dxf". When absolute() fails the
// path is returned as given.
std::string absolutePath(const std::string& p) {
    std::error_code ec;
    const fs::path a = fs::absolute(p, ec);
    return ec ? p : a.lexically_normal().string();
}

// The extension is compared case-blind, so "A.DXF" counts and "x.dxf.bak" does not.
bool isDrawingName(const fs::path& p) {
    std::string ext = p.extension().string();
    for (char& c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return ext == ".dxf";
}

// Filled by parse; jobs stays 0 unless -j is given, and batchMain then uses the processor count.
struct Options {
    std::string program;
    std::vector<std::string> drawings;
    unsigned jobs = 0;
    std::string command, outputDir, report, answers, scheduler;
    std::vector<std::string> support;
    bool noSave = false, force = false, noStartup = false;
    int progress = -1;  // -1: when stderr is a terminal
    double timeout = 600;
};

// index is the drawing's place in the expanded list, not in the job list. Skipped drawings leave
// gaps, and runDask uses index as the request id.
struct Job {
    size_t index = 0;
    std::string file;                // absolute
    std::string saveTo;              // where the worker saves, or empty
    std::vector<std::string> argv;   // the worker's command line, console first
};

// How a worker ended, as either executor saw it.
struct Outcome {
    // NotRun is the default, so an Outcome carrying only `detail` stands for a worker that never
    // started; resultOf reports it as "error".
    enum Kind { Exited, Signalled, TimedOut, NotRun } kind = NotRun;
    int code = 0;           // exit status, or signal number
    std::string stdoutText; // the worker's answer
    double seconds = 0;
    std::string detail;     // why it did not run
};

struct Counts {
    std::map<std::string, size_t> byStatus;
    size_t done = 0, total = 0;
};

// The one writer of result lines: each line goes to stdout and to the report, is counted by
// status, and the progress bar on stderr is redrawn after it.
class Reporter {
public:
    Reporter(int reportFd, bool progress, size_t total) : m_reportFd(reportFd), m_progress(progress) {
        m_counts.total = total;
        m_start = std::chrono::steady_clock::now();
    }

    // The bar is cleared first, so the line does not end up after the bar's text; stdout is
    // flushed so that a reader of a pipe gets each line as it is made.
    void emit(const std::string& status, const std::string& line) {
        clearBar();
        const std::string text = line + "\n";
        if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) m_stdoutFailed = true;
        std::fflush(stdout);
        // One write per line with O_APPEND: lines of the report never
        // interleave, and an interrupted batch leaves whole lines.
        if (m_reportFd >= 0 && !writeAll(m_reportFd, text)) m_reportFailed = true;
        // Statuses come from the worker's own line too, so the map can hold statuses other than
        // the runner's own.
        ++m_counts.byStatus[status];
        ++m_counts.done;
        drawBar();
    }

    // True only if every line was "ok" or "skipped" and every drawing got a line: 3 ok and 1
    // skipped of 4 gives true, 4 ok of 5 after an interruption gives false.
    bool allSucceeded() const {
        for (const auto& [status, n] : m_counts.byStatus)
            if (status != "ok" && status != "skipped" && n) return false;
        return m_counts.done == m_counts.total;
    }

    // With 4 of 5 done, the line is "batch: 4 of 5 drawings, 1 crashed, 3 ok in 12.3 s
    // (interrupted)", with statuses in the map's alphabetical order.
    void summary(bool interrupted) {
        clearBar();
        const double secs = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        std::string s = "batch: " + std::to_string(m_counts.done) + " of " + std::to_string(m_counts.total) + " drawings";
        for (const auto& [status, n] : m_counts.byStatus) s += ", " + std::to_string(n) + " " + status;
        char buf[64];
        std::snprintf(buf, sizeof buf, " in %.1f s", secs);
        s += buf;
        if (interrupted) s += " (interrupted)";
        if (m_reportFailed) s += "; writing the report failed";
        std::fprintf(stderr, "%s\n", s.c_str());
    }

private:
    // "\r\033[K" moves to column 0 and erases to the end of the line, so the next text starts on a
    // clean line.
    void clearBar() {
        if (m_progress && m_barShown) std::fputs("\r\033[K", stderr);
        m_barShown = false;
    }
    // Draws the bar and tail in place on stderr, with no newline. The width is the terminal's
    // columns, else 80.
    void drawBar() {
        if (!m_progress) return;
        int width = 80;
        winsize ws{};
        if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_col > 0) width = ws.ws_col;
        // Every status other than "ok" and "skipped" counts as failed, the worker's own failure
        // statuses included.
        const size_t failed = m_counts.done - count("ok") - count("skipped");
        char tail[96];
        std::snprintf(tail, sizeof tail, " %zu/%zu  ok %zu  skipped %zu  failed %zu", m_counts.done, m_counts.total,
                      count("ok"), count("skipped"), failed);
        // The bar takes what the tail and brackets leave, kept between 10 and 40: with 80 columns
        // and a 45-character tail it is 32 wide.
        const int barWidth = std::max(10, std::min(40, width - int(std::strlen(tail)) - 3));
        // 3 of 12 done in a 32-wide bar fills 8 cells; with no drawings at all the bar is drawn
        // full.
        const int filled = m_counts.total ? int(double(barWidth) * double(m_counts.done) / double(m_counts.total)) : barWidth;
        std::string bar = "[" + std::string(size_t(filled), '#') + std::string(size_t(barWidth - filled), ' ') + "]";
        std::fprintf(stderr, "%s%s", bar.c_str(), tail);
        std::fflush(stderr);
        m_barShown = true;
    }
    // A status never emitted counts 0, without adding it to the map.
    size_t count(const char* status) const {
        auto it = m_counts.byStatus.find(status);
        return it == m_counts.byStatus.end() ? 0 : it->second;
    }

    // -1 when no --report was given; emit then writes only to stdout.
    int m_reportFd;
    bool m_progress;
    bool m_barShown = false;
    bool m_reportFailed = false;
    bool m_stdoutFailed = false;
    Counts m_counts;
    std::chrono::steady_clock::time_point m_start;
};

// The line for a drawing whose worker gave no answer of its own.
std::string runnerLine(const Job& job, const std::string& status, const std::string& message, double seconds,
                       const std::string& programHash, int signal, int exitCode) {
    // Fills every field of a worker's own line, with null or empty values where nothing is known,
    // so all report lines share one shape and doneInReport can read them alike.
    JsonObject line, error;
    error.str("stage", "worker").str("message", message).null("file").null("line");
    line.str("file", job.file).str("status", status).str("output", "").null("value").object("error", error);
    line.num("seconds", seconds).null("entities_before").null("entities_after").boolean("saved", false).null("saved_to");
    line.str("program_hash", programHash);
    std::string inputHash;
    // The hash is of the drawing as it is now; a missing or unreadable drawing gets null, and such
    // a line is never counted as done.
    if (sha256File(job.file, inputHash)) line.str("input_hash", inputHash);
    else line.null("input_hash");
    line.null("output_hash");
    // signal and exit_code appear only when nonzero, so the timeout, error and no-answer lines
    // carry neither.
    if (signal) line.integer("signal", signal);
    if (exitCode) line.integer("exit_code", exitCode);
    return line.text();
}

// The report line of a finished job and its status.
std::pair<std::string, std::string> resultOf(const Job& job, const Outcome& out, const std::string& programHash,
                                             double timeout) {
    // Only a clean exit lets the worker speak for itself: after trailing newlines are removed, its
    // stdout must parse as a JSON object with a non-empty "status", e.g. {"status":"ok",...}, and
    // is then used as the line unchanged.
    if (out.kind == Outcome::Exited && out.code == 0) {
        std::string text = out.stdoutText;
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        JsonValue v;
        if (jsonParse(text, v) && v.kind == JsonValue::Object && !v.getString("status").empty())
            return {v.getString("status"), text};
        return {"crashed", runnerLine(job, "crashed", "the worker gave no result line", out.seconds, programHash, 0, 0)};
    }
    // A time-out keeps its own status even though the worker really died of the runner's SIGKILL;
    // both executors set TimedOut before looking at the signal.
    switch (out.kind) {
    case Outcome::TimedOut: {
        char buf[96];
        // %g prints 600 as "600" and 1.5 as "1.5".
        std::snprintf(buf, sizeof buf, "stopped after the time limit of %g s", timeout);
        return {"timeout", runnerLine(job, "timeout", buf, out.seconds, programHash, 0, 0)};
    }
    case Outcome::Signalled: {
        // strsignal may give null, which becomes "unknown".
        const char* name = strsignal(out.code);
        const std::string message = "the worker died of signal " + std::to_string(out.code) + " (" +
                                    (name ? name : "unknown") + ")";
        return {"crashed", runnerLine(job, "crashed", message, out.seconds, programHash, out.code, 0)};
    }
    // A nonzero exit status is a crash with its status as exit_code, e.g. "the worker ended with
    // status 3".
    case Outcome::Exited:
        return {"crashed", runnerLine(job, "crashed", "the worker ended with status " + std::to_string(out.code),
                                      out.seconds, programHash, 0, out.code)};
    case Outcome::NotRun: break;
    }
    // Only NotRun gets here; the line carries why the worker never started.
    return {"error", runnerLine(job, "error", out.detail, out.seconds, programHash, 0, 0)};
}

// The pointers point into the strings of `args`, so `args` must outlive the result and stay
// unchanged; the trailing null is the end marker posix_spawn needs.
std::vector<char*> cArgv(std::vector<std::string>& args) {
    std::vector<char*> v;
    for (auto& a : args) v.push_back(a.data());
    v.push_back(nullptr);
    return v;
}

// Starts `argv` with its standard input from /dev/null and its standard
// output into a new pipe (read end returned in `outFd`, non-blocking), in a
// process group of its own so that a time-out kills what it started too.
// Signals the runner handles are reset to their defaults in the child.
pid_t spawn(std::vector<std::string> argv, int& outFd, int* inFd = nullptr) {
    // Both pipes are close-on-exec, so a later worker does not inherit this worker's ends; a
    // leaked write end would keep end-of-file from arriving until that other process exited. The
    // dup2 actions give the child its own copies on fds 0 and 1, which stay open.
    int out[2], in[2] = {-1, -1};
    if (::pipe2(out, O_CLOEXEC) != 0) return -1;
    // If the second pipe fails, the first is closed again so nothing leaks.
    if (inFd && ::pipe2(in, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return -1;
    }
    posix_spawn_file_actions_t fa;
    posix_spawn_file_actions_init(&fa);
    if (inFd) posix_spawn_file_actions_adddup2(&fa, in[0], STDIN_FILENO);
    else posix_spawn_file_actions_addopen(&fa, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&fa, out[1], STDOUT_FILENO);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // An ignored SIGPIPE is kept across exec, so without resetting these the worker would inherit
    // the runner's ignored SIGPIPE; the mask is emptied too, so no signal stays blocked in the
    // child.
    sigset_t defaults, none;
    sigemptyset(&defaults);
    for (int s : {SIGINT, SIGTERM, SIGPIPE, SIGHUP, SIGCHLD}) sigaddset(&defaults, s);
    sigemptyset(&none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setsigmask(&attr, &none);
    // Group 0 makes the child the leader of a group numbered by its pid, which lets kill(-pid)
    // reach it and all it started.
    posix_spawnattr_setpgroup(&attr, 0);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    auto args = cArgv(argv);
    pid_t pid = -1;
    // posix_spawn takes args[0] as a path, with no PATH search, so argv must start with a path to
    // the program. It returns the error number rather than setting errno.
    const int rc = posix_spawn(&pid, args[0], &fa, &attr, args.data(), environ);
    posix_spawn_file_actions_destroy(&fa);
    posix_spawnattr_destroy(&attr);
    ::close(out[1]);
    if (inFd) ::close(in[0]);
    if (rc != 0) {
        ::close(out[0]);
        if (inFd) ::close(in[1]);
        // Stored in errno so that callers can report it with strerror.
        errno = rc;
        return -1;
    }
    ::fcntl(out[0], F_SETFL, ::fcntl(out[0], F_GETFL) | O_NONBLOCK);
    outFd = out[0];
    if (inFd) *inFd = in[1];
    return pid;
}

// Reads what is there; false at the end of the pipe.
bool drain(int fd, std::string& into) {
    // Reads until the pipe is empty: true when it is only empty for now (EAGAIN), false at
    // end-of-file or on any other error; EINTR is retried.
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            into.append(buf, size_t(n));
            continue;
        }
        if (n < 0 && errno == EINTR) continue;
        return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
    }
}

// A worker killed while saving leaves the temporary file of its atomic
// write beside the target (".NAME.PID-N.tmp", jdatomicfile.h); the target
// itself is whole, old or new. The runner removes that file.
void removeTemporaries(const std::string& saveTo, pid_t pid) {
    // For saveTo "/d/a.dxf" and pid 4321 it removes "/d/.a.dxf.4321-7.tmp". The length test asks
    // for something between the prefix and ".tmp", and only files of that pid are touched.
    if (saveTo.empty()) return;
    const fs::path target(saveTo);
    const std::string prefix = "." + target.filename().string() + "." + std::to_string(pid) + "-";
    std::error_code ec;
    for (auto it = fs::directory_iterator(target.parent_path(), ec); !ec && it != fs::directory_iterator();
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.size() > prefix.size() + 4 && name.compare(0, prefix.size(), prefix) == 0 &&
            name.compare(name.size() - 4, 4, ".tmp") == 0) {
            std::error_code rm;
            fs::remove(it->path(), rm);
        }
    }
}

using Clock = std::chrono::steady_clock;
using Finished = std::function<void(const Job&, const Outcome&)>;

// Runs the jobs with `workers` processes at once. False when interrupted.
bool runLocal(const std::vector<Job>& jobs, unsigned workers, double timeout, const Finished& finished) {
    // A slot is free when job is null; fd turns -1 at end-of-file while the process may still be
    // running, and the slot is freed only once the process is reaped.
    struct Slot {
        const Job* job = nullptr;
        pid_t pid = -1;
        int fd = -1;
        std::string out;
        Clock::time_point started, deadline;
        bool timedOut = false;
    };
    // At least one slot, even when 0 workers are asked for.
    std::vector<Slot> slots(std::max(1u, workers));
    size_t next = 0;
    // Takes jobs until one starts. A job whose spawn fails is reported at once and the next one is
    // tried, so a slot stays free only when the jobs run out.
    auto start = [&](Slot& s) {
        while (next < jobs.size()) {
            const Job& job = jobs[next++];
            int fd = -1;
            const pid_t pid = spawn(job.argv, fd);
            if (pid < 0) {
                Outcome o;
                o.detail = std::string("cannot start a worker: ") + std::strerror(errno);
                finished(job, o);
                continue;
            }
            // Reset so that output and the time-out flag of the previous job do not carry over.
            s = Slot{};
            s.job = &job;
            s.pid = pid;
            s.fd = fd;
            s.started = Clock::now();
            s.deadline = s.started + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(timeout));
            return;
        }
    };
    for (auto& s : slots) start(s);
    for (;;) {
        // On interruption each running worker's group is killed and reaped and its temporaries
        // removed, but no Outcome is reported, so those drawings get no line.
        if (g_interrupted) {
            for (auto& s : slots)
                if (s.job) {
                    ::kill(-s.pid, SIGKILL);
                    ::waitpid(s.pid, nullptr, 0);
                    removeTemporaries(s.job->saveTo, s.pid);
                    if (s.fd >= 0) ::close(s.fd);
                    s.job = nullptr;
                }
            return false;
        }
        std::vector<pollfd> fds;
        std::vector<Slot*> owners;
        bool anyRunning = false, waitingForExit = false;
        auto now = Clock::now();
        // The wait is at most 1 s, shortened to 1 ms past the nearest deadline: a deadline 250 ms
        // away gives 251, and a passed one gives 0.
        int wait = 1000;
        for (auto& s : slots) {
            if (!s.job) continue;
            anyRunning = true;
            if (s.fd >= 0) {
                fds.push_back({s.fd, POLLIN, 0});
                owners.push_back(&s);
            } else {
                // A worker that has closed its output gives poll nothing to wake on when it exits,
                // so the loop polls every 5 ms until waitpid reaps it.
                waitingForExit = true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(s.deadline - now).count();
            wait = int(std::clamp<long long>(left + 1, 0, wait));
        }
        if (!anyRunning) return true;
        if (waitingForExit) wait = std::min(wait, 5);
        const int n = ::poll(fds.data(), fds.size(), wait);
        // Any poll failure other than EINTR ends the run with false, as an interruption does.
        if (n < 0 && errno != EINTR) return false;
        for (size_t i = 0; n > 0 && i < fds.size(); ++i) {
            if (!fds[i].revents) continue;
            Slot& s = *owners[i];
            // At end-of-file the pipe is closed, and the process is then waited for below.
            if (!drain(s.fd, s.out)) {
                ::close(s.fd);
                s.fd = -1;
            }
        }
        now = Clock::now();
        for (auto& s : slots) {
            if (!s.job) continue;
            // The group is killed once at the deadline; the slot stays until a later waitpid reaps
            // the worker, and then it is reported as timed out.
            if (!s.timedOut && now >= s.deadline) {
                ::kill(-s.pid, SIGKILL);
                s.timedOut = true;
            }
            int status = 0;
            const pid_t r = ::waitpid(s.pid, &status, WNOHANG);
            if (r != s.pid) continue;
            // Output written just before the exit is read here, since the pipe may still hold it.
            if (s.fd >= 0) {
                drain(s.fd, s.out);
                ::close(s.fd);
                s.fd = -1;
            }
            ::kill(-s.pid, SIGKILL);  // whatever it started goes with it
            Outcome o;
            o.seconds = std::chrono::duration<double>(now - s.started).count();
            o.stdoutText = std::move(s.out);
            // A time-out wins over the SIGKILL status that the kill itself caused.
            if (s.timedOut) o.kind = Outcome::TimedOut;
            else if (WIFSIGNALED(status)) o.kind = Outcome::Signalled, o.code = WTERMSIG(status);
            else o.kind = Outcome::Exited, o.code = WEXITSTATUS(status);
            // Temporaries are removed only after a failure, since a worker that exits with 0 has
            // finished its atomic write.
            if (o.kind != Outcome::Exited || o.code != 0) removeTemporaries(s.job->saveTo, s.pid);
            const Job& job = *s.job;
            s.job = nullptr;
            finished(job, o);
            // The freed slot takes the next job at once, keeping up to `workers` running.
            start(s);
        }
    }
}

// Where the Dask driver lies: RAVN_DASK_DRIVER, else beside the console
// (installed, or the build folder), else in the source tree's tools folder.
std::string daskDriver() {
    // A non-empty RAVN_DASK_DRIVER is used without checking that the file exists.
    if (const char* env = std::getenv("RAVN_DASK_DRIVER"); env && *env) return env;
    const std::string dir = jdhostExecutableDir();
    for (const std::string& candidate : {dir + "/ravn_dask.py", dir + "/../tools/ravn_dask.py"}) {
        std::error_code ec;
        if (fs::is_regular_file(candidate, ec)) return fs::path(candidate).lexically_normal().string();
    }
    // Empty when no candidate is a regular file; runDask then reports every job as not run.
    return {};
}

// Runs the jobs as Dask tasks through the driver: one request line per job
// on its standard input, one answer line per job on its standard output
// ({"id", "returncode" (negative: the signal), "stdout", "timed_out",
// "seconds"}). False when interrupted.
bool runDask(const std::vector<Job>& jobs, const std::string& scheduler, double timeout, const Finished& finished) {
    // Jobs get their lines in the order the driver answers, not in job order.
    const std::string driver = daskDriver();
    // Reports each job from `from` on that is not marked done as NotRun with `why`, which resultOf
    // turns into an "error" line.
    auto notRun = [&](size_t from, const std::vector<bool>* done, const std::string& why) {
        for (size_t i = from; i < jobs.size(); ++i) {
            if (done && (*done)[i]) continue;
            Outcome o;
            o.detail = why;
            finished(jobs[i], o);
        }
    };
    if (driver.empty()) {
        notRun(0, nullptr, "the Dask driver ravn_dask.py was not found (set RAVN_DASK_DRIVER)");
        // The run still counts as completed: every drawing got an error line, and the exit code is
        // 1 rather than 130.
        return true;
    }
    const char* python = std::getenv("RAVN_PYTHON");
    // RAVN_PYTHON picks the interpreter if set and non-empty, else /usr/bin/python3.
    std::vector<std::string> argv{python && *python ? python : "/usr/bin/python3", driver, "--scheduler", scheduler};
    int outFd = -1, inFd = -1;
    const pid_t pid = spawn(argv, outFd, &inFd);
    if (pid < 0) {
        notRun(0, nullptr, std::string("cannot start the Dask driver: ") + std::strerror(errno));
        return true;
    }
    std::map<size_t, const Job*> byIndex;
    std::string requests;
    // One request per job, e.g. {"id":3,"argv":["/path/ravn",...],"timeout":600}; the argv array
    // is built by hand from quoted strings and put in raw.
    for (const Job& job : jobs) {
        byIndex[job.index] = &job;
        JsonObject r;
        std::string args = "[";
        for (size_t i = 0; i < job.argv.size(); ++i) args += (i ? ", " : "") + jsonQuote(job.argv[i]);
        args += "]";
        r.integer("id", (long long)job.index).raw("argv", args).num("timeout", timeout);
        requests += r.text() + "\n";
    }
    // The driver reads every request before it answers, so writing them all
    // first cannot block against its answers.
    bool wrote = writeAll(inFd, requests);
    ::close(inFd);
    std::vector<bool> done(jobs.size(), false);
    // Maps an answer's id (a job's index) back to its place in `jobs`, since skipped drawings
    // leave gaps in the ids.
    std::map<size_t, size_t> position;
    for (size_t i = 0; i < jobs.size(); ++i) position[jobs[i].index] = i;
    std::string buffer;
    bool interrupted = false;
    // If writing the requests failed, the loop stops at once and every job gets an error line
    // after the driver is stopped.
    for (bool open = wrote;;) {
        if (g_interrupted) {
            interrupted = true;
            break;
        }
        if (!open) break;
        pollfd p{outFd, POLLIN, 0};
        // The 1 s limit lets an interruption be noticed even while the driver is silent.
        const int n = ::poll(&p, 1, 1000);
        if (n < 0 && errno != EINTR) break;
        if (n <= 0) continue;
        // drain returns false at end-of-file; the lines already read are still handled, and then
        // the loop ends.
        open = drain(outFd, buffer);
        size_t nl;
        // Only whole lines are handled; a partial line stays in the buffer until the rest of it
        // arrives.
        while ((nl = buffer.find('\n')) != std::string::npos) {
            const std::string text = buffer.substr(0, nl);
            buffer.erase(0, nl + 1);
            JsonValue v;
            // Lines that are not JSON, have no id, name an unknown job or repeat an answered one
            // are ignored.
            if (!jsonParse(text, v) || !v.get("id")) continue;
            auto it = position.find(size_t(v.get("id")->number));
            if (it == position.end() || done[it->second]) continue;
            done[it->second] = true;
            Outcome o;
            const JsonValue* rc = v.get("returncode");
            const JsonValue* secs = v.get("seconds");
            o.seconds = secs ? secs->number : 0;
            o.stdoutText = v.getString("stdout");
            const JsonValue* timedOut = v.get("timed_out");
            // timed_out wins; a missing or non-numeric returncode is a job the driver did not run,
            // with its "error" text; a negative one is a signal, so -9 becomes signal 9.
            if (timedOut && timedOut->boolean) o.kind = Outcome::TimedOut;
            else if (!rc || rc->kind != JsonValue::Number) o.kind = Outcome::NotRun, o.detail = v.getString("error");
            else if (rc->number < 0) o.kind = Outcome::Signalled, o.code = int(-rc->number);
            else o.kind = Outcome::Exited, o.code = int(rc->number);
            finished(jobs[it->second], o);
        }
    }
    ::kill(-pid, interrupted ? SIGKILL : SIGTERM);
    ::close(outFd);
    int status = 0;
    ::waitpid(pid, &status, 0);
    if (interrupted) return false;
    // Jobs the driver never answered get error lines, so every drawing has one.
    notRun(0, &done, "the Dask driver ended before the drawing ran");
    return true;
}

// Scanning starts at argv[2], skipping argv[0] and argv[1]. The first argument that is not an
// option is the program and the others are drawings; a lone "-" counts as a name.
bool parse(int argc, char** argv, Options& o) {
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the following argument as the option's value and steps past it; false when the
        // option is last.
        auto value = [&](std::string& into) {
            if (i + 1 >= argc) {
                std::fprintf(stderr, "ravn batch: %s needs an argument\n", arg.c_str());
                return false;
            }
            into = argv[++i];
            return true;
        };
        std::string v;
        if (arg == "-j" || arg == "--jobs") {
            if (!value(v)) return false;
            char* end = nullptr;
            const long n = std::strtol(v.c_str(), &end, 10);
            // Empty text, trailing characters or a number outside 1 to 1024 are refused: "-j 4x"
            // and "-j 0" both fail.
            if (!*v.c_str() || *end || n < 1 || n > 1024) {
                std::fprintf(stderr, "ravn batch: -j needs a number from 1 to 1024\n");
                return false;
            }
            o.jobs = unsigned(n);
        } else if (arg.rfind("-j", 0) == 0 && arg.size() > 2 && std::isdigit(static_cast<unsigned char>(arg[2]))) {
            // The attached form clamps instead of refusing: "-j0" gives 1, "-j5000" gives 1024 and
            // "-j4x" gives 4, since atol stops at the x.
            o.jobs = unsigned(std::clamp(std::atol(arg.c_str() + 2), 1L, 1024L));
        } else if (arg == "--timeout") {
            if (!value(v)) return false;
            char* end = nullptr;
            o.timeout = std::strtod(v.c_str(), &end);
            // !(t > 0) refuses 0, negatives and NaN, and isfinite refuses inf; an empty value
            // parses as 0 and is refused too, while "1e-3" is accepted.
            if (*end || !(o.timeout > 0) || !std::isfinite(o.timeout)) {
                std::fprintf(stderr, "ravn batch: --timeout needs a number of seconds\n");
                return false;
            }
        } else if (arg == "--command") {
            if (!value(o.command)) return false;
        } else if (arg == "--output-dir") {
            if (!value(o.outputDir)) return false;
        } else if (arg == "--report") {
            if (!value(o.report)) return false;
        } else if (arg == "--input") {
            if (!value(o.answers)) return false;
        } else if (arg == "--scheduler") {
            if (!value(o.scheduler)) return false;
        } else if (arg == "--support") {
            if (!value(v)) return false;
            // Made absolute at once, so each worker gets the same folder whatever its own working
            // folder.
            o.support.push_back(absolutePath(v));
        } else if (arg == "--no-save") {
            o.noSave = true;
        } else if (arg == "--force") {
            o.force = true;
        } else if (arg == "--no-startup") {
            o.noStartup = true;
        } else if (arg == "--progress") {
            o.progress = 1;
        } else if (arg == "--no-progress") {
            o.progress = 0;
        } else if (arg == "-h" || arg == "--help") {
            std::fputs(kBatchUsage, stdout);
            std::exit(0);
        } else if (arg.size() > 1 && arg[0] == '-') {
            std::fprintf(stderr, "ravn batch: unknown option %s\n", arg.c_str());
            return false;
        } else if (o.program.empty()) {
            o.program = arg;
        } else {
            o.drawings.push_back(arg);
        }
    }
    if (o.program.empty() || o.drawings.empty()) {
        std::fprintf(stderr, "ravn batch: a program and at least one drawing are needed\n");
        return false;
    }
    return true;
}

// The drawings named: files as given, folders for the .dxf files under
// them (in name order); each once.
bool expandDrawings(const std::vector<std::string>& given, std::vector<std::string>& out) {
    // Duplicates are found by the normalized absolute path across all arguments; links are not
    // resolved, so two names for one file both run.
    std::set<std::string> seen;
    for (const auto& g : given) {
        std::error_code ec;
        if (fs::is_directory(g, ec)) {
            std::vector<std::string> found;
            // Permission-denied folders are skipped, but any other error stops the walk and fails
            // the whole batch.
            for (auto it = fs::recursive_directory_iterator(g, fs::directory_options::skip_permission_denied, ec);
                 !ec && it != fs::recursive_directory_iterator(); it.increment(ec))
                if (it->is_regular_file(ec) && isDrawingName(it->path())) found.push_back(absolutePath(it->path().string()));
            if (ec) {
                std::fprintf(stderr, "ravn batch: cannot read the folder %s: %s\n", g.c_str(), ec.message().c_str());
                return false;
            }
            // Each folder's files are sorted by full path before being added.
            std::sort(found.begin(), found.end());
            for (auto& f : found)
                if (seen.insert(f).second) out.push_back(f);
        } else {
            // A file that does not exist still gets its line ("error").
            const std::string a = absolutePath(g);
            if (seen.insert(a).second) out.push_back(a);
        }
    }
    return true;
}

// Which contents of each drawing the report says were done by this job:
// the content an "ok" line read and the content it wrote.
std::map<std::string, std::set<std::string>> doneInReport(const std::string& report, const std::string& jobHash) {
    // A report that cannot be opened gives an empty map, so nothing is skipped.
    std::map<std::string, std::set<std::string>> done;
    std::ifstream in(report, std::ios::binary);
    std::string text;
    while (std::getline(in, text)) {
        JsonValue v;
        if (!jsonParse(text, v) || v.kind != JsonValue::Object) continue;  // a torn last line
        if (v.getString("status") != "ok" || v.getString("program_hash") != jobHash) continue;
        auto& hashes = done[v.getString("file")];
        // The output hash counts too, so a drawing this job already saved in place is skipped:
        // after an ok line with input A and output B, a file that now hashes to B is done.
        for (const char* key : {"input_hash", "output_hash"})
            if (const std::string h = v.getString(key); !h.empty()) hashes.insert(h);
    }
    return done;
}

}  // namespace

// Returns 2 for bad options or unusable inputs, 1 when there are no drawings or any drawing did
// not succeed, 130 when interrupted, else 0.
int batchMain(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fputs(kBatchUsage, stderr);
        return 2;
    }
    bool ok;
    const std::string programPath = absolutePath(o.program);
    const std::string program = readFile(programPath, ok);
    if (!ok) {
        std::fprintf(stderr, "ravn batch: cannot read the program %s: %s\n", o.program.c_str(), std::strerror(errno));
        return 2;
    }
    // The answers are read here only so that they enter the job hash; workers get the file's path.
    std::string answers;
    if (!o.answers.empty()) {
        o.answers = absolutePath(o.answers);
        answers = readFile(o.answers, ok);
        if (!ok) {
            std::fprintf(stderr, "ravn batch: cannot read %s: %s\n", o.answers.c_str(), std::strerror(errno));
            return 2;
        }
    }
    std::vector<std::string> drawings;
    if (!expandDrawings(o.drawings, drawings)) return 2;
    if (drawings.empty()) {
        std::fprintf(stderr, "ravn batch: no drawings (.dxf files) in the folders given\n");
        return 1;
    }

    // The job: what the program is and how it runs. The same program text
    // run another way is another job.
    zncrypto::Sha256 h;
    // A NUL follows each part, so program "ab" with command "" hashes unlike program "a" with
    // command "b".
    for (const std::string* part : std::initializer_list<const std::string*>{&program, &o.command, &answers}) {
        h.update(*part);
        h.update("\0", 1);
    }
    h.update(o.noStartup ? "no-startup" : "startup");
    // Where the results go is part of the job: a run that saved nothing, or
    // saved elsewhere, has not done this one.
    h.update(o.noSave ? std::string("\0no-save", 8)
                      : o.outputDir.empty() ? std::string("\0in-place", 9) : "\0into " + absolutePath(o.outputDir));
    const std::string jobHash = sha256Hex(h.finish());

    std::string outputDir;
    // The folder is made only when saving into it; with --no-save it is ignored.
    if (!o.outputDir.empty() && !o.noSave) {
        outputDir = absolutePath(o.outputDir);
        std::error_code ec;
        fs::create_directories(outputDir, ec);
        if (ec || !fs::is_directory(outputDir, ec)) {
            std::fprintf(stderr, "ravn batch: cannot make the folder %s\n", outputDir.c_str());
            return 2;
        }
        // Two drawings with the same file name in different folders, such as a/x.dxf and b/x.dxf,
        // would overwrite each other there, so the batch is refused.
        std::map<std::string, std::string> names;
        for (const auto& d : drawings) {
            const std::string name = fs::path(d).filename().string();
            auto [it, fresh] = names.emplace(name, d);
            if (!fresh) {
                std::fprintf(stderr, "ravn batch: %s and %s would both be saved as %s/%s\n", it->second.c_str(),
                             d.c_str(), outputDir.c_str(), name.c_str());
                return 2;
            }
        }
    }

    // This executable's path, read from /proc/self/exe and used as each worker's program; readlink
    // adds no terminator, so its length is used.
    const std::string console = [] {
        char buf[4096];
        const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        return n > 0 ? std::string(buf, size_t(n)) : std::string("/proc/self/exe");
    }();

    std::map<std::string, std::set<std::string>> done;
    // --force only stops the report being read; the new lines are still appended.
    if (!o.report.empty() && !o.force) done = doneInReport(o.report, jobHash);
    int reportFd = -1;
    if (!o.report.empty()) {
        // O_APPEND puts each line at the end even when other runs write the same report at the
        // same time.
        reportFd = ::open(o.report.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (reportFd < 0) {
            std::fprintf(stderr, "ravn batch: cannot write the report %s: %s\n", o.report.c_str(), std::strerror(errno));
            return 2;
        }
    }

    // sa_flags stays 0, so there is no SA_RESTART: a poll cut short by a signal returns EINTR and
    // the loop sees the flag at once.
    struct sigaction sa {};
    sa.sa_handler = onInterrupt;
    sigemptyset(&sa.sa_mask);
    ::sigaction(SIGINT, &sa, nullptr);
    ::sigaction(SIGTERM, &sa, nullptr);
    ::sigaction(SIGHUP, &sa, nullptr);
    // Ignoring SIGPIPE makes writes to a closed stdout or to an exited driver fail with an error
    // instead of killing the runner; spawn resets it for the children.
    std::signal(SIGPIPE, SIG_IGN);
    sigset_t handled;
    sigemptyset(&handled);
    for (int s : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&handled, s);
    // Unblocked in case this process started with them blocked, which would keep the handler from
    // ever running.
    pthread_sigmask(SIG_UNBLOCK, &handled, nullptr);

    // --progress or --no-progress decides; with neither, the bar shows only when stderr is a
    // terminal.
    const bool progress = o.progress == 1 || (o.progress < 0 && ::isatty(STDERR_FILENO));
    Reporter reporter(reportFd, progress, drawings.size());
    std::vector<Job> jobs;
    for (size_t i = 0; i < drawings.size(); ++i) {
        const std::string& d = drawings[i];
        Job job;
        job.index = i;
        job.file = d;
        // A drawing is skipped when its current hash is one the report recorded for this job; its
        // line is written at once, before any worker starts.
        if (auto it = done.find(d); it != done.end()) {
            std::string current;
            if (sha256File(d, current) && it->second.count(current)) {
                JsonObject line;
                line.str("file", d).str("status", "skipped").str("output", "").null("value").null("error");
                line.num("seconds", 0).null("entities_before").null("entities_after").boolean("saved", false);
                line.null("saved_to").str("program_hash", jobHash).str("input_hash", current).null("output_hash");
                reporter.emit("skipped", line.text());
                continue;
            }
        }
        BatchWorkerOptions w;
        w.drawing = d;
        w.program = programPath;
        // In place, the target is the canonical path, so a symbolic link's target is replaced; if
        // that path cannot be found the name is used as given.
        if (!o.noSave && outputDir.empty()) {
            // In place through a symbolic link the file it names is replaced,
            // not the link.
            std::error_code ec;
            const fs::path real = fs::canonical(d, ec);
            w.saveTo = ec ? d : real.string();
        } else if (!o.noSave) {
            // Into the output folder under the same file name, which the check above keeps unique.
            w.saveTo = (fs::path(outputDir) / fs::path(d).filename()).string();
        }
        // Kept so that the runner can remove the temporaries of a worker it kills while saving.
        job.saveTo = w.saveTo;
        w.command = o.command;
        w.answers = o.answers;
        w.support = o.support;
        w.noStartup = o.noStartup;
        w.programHash = jobHash;
        job.argv = batchWorkerArguments(w);
        // The worker's arguments get this executable in front, which spawn runs by path.
        job.argv.insert(job.argv.begin(), console);
        jobs.push_back(std::move(job));
    }

    // Both executors call this on the runner's own thread, so Reporter is never used from two
    // threads at once.
    const Finished finished = [&](const Job& job, const Outcome& out) {
        auto [status, line] = resultOf(job, out, jobHash, o.timeout);
        reporter.emit(status, line);
    };
    // hardware_concurrency may return 0, hence the floor of 1.
    unsigned workers = o.jobs ? o.jobs : std::max(1u, std::thread::hardware_concurrency());
    const bool completed = o.scheduler.empty() ? runLocal(jobs, workers, o.timeout, finished)
                                               : runDask(jobs, o.scheduler, o.timeout, finished);
    reporter.summary(!completed);
    if (reportFd >= 0) ::close(reportFd);
    // 130 on any interruption, whichever signal caused it.
    if (!completed) return 130;
    return reporter.allSucceeded() ? 0 : 1;
}
