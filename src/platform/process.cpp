/*
 * Spawns a command, optionally collects its output through a pipe, then waits for it and turns its
 * wait status into a ProcessResult. With output requested, the pipe is drained before waitpid(): a
 * command blocked on a full pipe would never end, and the wait would hang. Spawn errors are
 * reported after the pipe ends are closed, so that path leaves no descriptor open.
 */
#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <algorithm>
#include <cstring>

#include "platform/plain_console.h"
#include "platform/sjis.h"

extern char** environ;

namespace tavik {

ProcessResult runProcess(const std::vector<std::string>& argv, std::string* output) {
    ProcessResult result;
    if (argv.empty() || argv[0].empty()) {
        result.message = "no command given";
        return result;
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);

    int pipeFds[2] = {-1, -1};
    // O_CLOEXEC keeps both pipe ends out of the command; the dup2 copies made for its standard
    // output and error do not carry the flag and stay open there.
    if (output && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
        result.message = argv[0] + sjis(u8" を実行できません: ") + systemErrorText(errno);
        return result;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    if (output) {
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
    }
    pid_t pid = 0;
    // posix_spawnp() returns the error number instead of setting errno, so the messages below use
    // rc.
    int rc = posix_spawnp(&pid, argv[0].c_str(), &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The write end must close here before reading: while this process holds it, read() never
    // reports the end.
    if (output) {
        ::close(pipeFds[1]);
        if (rc == 0) {
            // Read to the end (the command's end closes the pipe); keep the
            // first 64 KiB.
            char buf[4096];
            for (;;) {
                ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
                if (n < 0 && errno == EINTR) continue;
                if (n <= 0) break;
                // Text already in output counts towards the limit. With 65000 bytes held, room is
                // 536, so a read of 4096 adds 536; later reads add nothing but still empty the
                // pipe.
                std::size_t room = output->size() < 65536 ? 65536 - output->size() : 0;
                output->append(buf, std::min<std::size_t>(room, static_cast<std::size_t>(n)));
            }
        }
        ::close(pipeFds[0]);
    }
    if (rc != 0) {
        if (rc == ENOENT) result.message = argv[0] + sjis(u8" が見つかりません。");
        else result.message = argv[0] + sjis(u8" を実行できません: ") + systemErrorText(rc);
        return result;
    }
    result.started = true;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) {
            result.message = argv[0] + sjis(u8" の終了を待てません: ") + systemErrorText(errno);
            return result;
        }
    }
    if (WIFEXITED(status)) {
        result.exitStatus = WEXITSTATUS(status);
        result.succeeded = result.exitStatus == 0;
        if (!result.succeeded)
            result.message = argv[0] + sjis(u8" が失敗しました。");
    } else if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
        result.message = argv[0] + sjis(u8" が異常終了しました。");
    }
    return result;
}

}  // namespace tavik
