/*
 * Gives tests a throwaway folder and ways to start a child process and learn how it ended. The
 * main one, runChild, builds arguments and environment, forks, and sets the child up in a fixed
 * order before running a program or a function in it. The parent then runs a single poll loop that
 * feeds standard input, gathers both outputs, sends the requested signal and enforces the timeout.
 * The loop lasts until both output streams are closed; only then is the child reaped. A simpler
 * runner redirects to files and just waits.
 */
#include "runtime/testing/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "runtime/platform/posix/posix_folders.h"

extern char** environ;

namespace runtime::testing {
namespace {

// Setting the descriptor to -1 makes a second call harmless, so an end closed early is not closed
// again by the destructor of Pipe. The poll loop relies on the same value: poll skips negative
// descriptors.
void closeIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

struct Pipe {
  int read = -1;
  int write = -1;
  Pipe() {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("pipe failed");
    read = fds[0];
    write = fds[1];
  }
  ~Pipe() {
    closeIfOpen(read);
    closeIfOpen(write);
  }
  Pipe(const Pipe&) = delete;
  Pipe& operator=(const Pipe&) = delete;
};

}  // namespace

HostFolder::HostFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "child-XXXXXX").string();
  // mkdtemp overwrites the six X characters in place, so the pattern itself becomes the folder's
  // name.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  root_ = pattern;
}

HostFolder::~HostFolder() {
  std::error_code ignored;
  // A test may have taken the write permission away from a folder inside.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root_, ignored)) {
    // The iterator enters a folder only when it moves on, after this body has run, so the
    // permission given here already counts for reading what is inside.
    if (entry.is_directory(ignored)) {
      std::filesystem::permissions(entry.path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(root_, ignored);
}

// Missing parent folders are made first: "real/T.DIF" creates "real" too. A file that exists is
// replaced whole.
void HostFolder::writeFile(const std::filesystem::path& relative, std::string_view bytes) const {
  const std::filesystem::path path = root_ / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string HostFolder::readFile(const std::filesystem::path& relative) const {
  std::ifstream in(root_ / relative, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// Sorted because a directory is listed in no particular order, so tests can compare with a fixed
// list. The names of subfolders are included, but not what they hold.
std::vector<std::string> HostFolder::namesIn(const std::filesystem::path& relative) const {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(root_ / relative)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

std::unique_ptr<platform::Folders> HostFolder::drives() const {
  return std::make_unique<platform::PosixFolders>(root_);
}

// Looks through the process's open descriptors under /proc for one that leads into the folder. The
// folder is made canonical since those links show resolved paths, and the final slash keeps
// "/tmp/a" from matching "/tmp/ab/x".
bool holdsFileIn(pid_t pid, const std::filesystem::path& folder) {
  std::error_code error;
  const std::filesystem::path descriptors = "/proc/" + std::to_string(pid) + "/fd";
  // An unnamed file shows as "FOLDER/#INODE (deleted)".
  const std::string inside = std::filesystem::canonical(folder, error).string() + "/";
  // On an error the canonical path is empty and the prefix just "/", which would match any
  // absolute path.
  if (error) return false;
  for (const auto& entry : std::filesystem::directory_iterator(descriptors, error)) {
    const std::filesystem::path target = std::filesystem::read_symlink(entry.path(), error);
    if (!error && target.string().starts_with(inside)) return true;
  }
  return false;
}

ChildRun runChild(const ChildStart& start) {
  // Everything the child needs is built before the fork: after it, the
  // child only makes system calls.
  std::vector<std::string> words{start.program.string()};
  words.insert(words.end(), start.arguments.begin(), start.arguments.end());
  std::vector<char*> argv;
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  std::vector<std::string> settings;
  for (const auto& [name, value] : start.environment) settings.push_back(name + "=" + value);
  const auto replaced = [&](const char* entry) {
    // TERM is never inherited: the child has one only if start.environment names it.
    if (std::strncmp(entry, "TERM=", 5) == 0) return true;
    for (const auto& [name, value] : start.environment) {
      // The "=" must follow directly: a setting of HOME replaces "HOME=/x" but leaves "HOMEDIR=/x"
      // alone.
      if (std::strncmp(entry, name.c_str(), name.size()) == 0 && entry[name.size()] == '=') {
        return true;
      }
    }
    return false;
  };
  std::vector<char*> envp;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (!replaced(*entry)) envp.push_back(*entry);
  }
  // These pointers lead into the strings of settings, as those of argv lead into words, so neither
  // vector may change from here on.
  for (std::string& setting : settings) envp.push_back(setting.data());
  envp.push_back(nullptr);
  const std::string folder = start.folder.string();
  // Opened while this process may still reach it: a checkout in a folder
  // that only its owner may enter is out of reach of the user "nobody".
  int program = start.function ? -1 : ::open(start.program.c_str(), O_RDONLY | O_CLOEXEC);

  Pipe in, out, err;
  // A pseudo-terminal in place of the pipe of standard error: the child
  // writes to its terminal end, this process reads the other.
  if (start.errorTerminalColumns) {
    // The terminal's two ends take the places of the pipe's, so the rest of the function and the
    // destructor treat them alike.
    closeIfOpen(err.read);
    closeIfOpen(err.write);
    err.read = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (err.read < 0 || ::grantpt(err.read) != 0 || ::unlockpt(err.read) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    err.write = ::open(::ptsname(err.read), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (err.write < 0) throw std::runtime_error("no pseudo-terminal");
    const winsize size{24, static_cast<unsigned short>(*start.errorTerminalColumns), 0, 0};
    ::ioctl(err.write, TIOCSWINSZ, &size);
  }
  // Nothing of this process's own output is left in a buffer for the child
  // to write out as well.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    ::dup2(in.read, STDIN_FILENO);
    ::dup2(out.write, STDOUT_FILENO);
    ::dup2(err.write, STDERR_FILENO);
    // Only the three standard descriptors go on: a closed one is closed.
    for (const int fd : {in.read, in.write, out.read, out.write, err.read, err.write}) {
      if (fd > STDERR_FILENO) ::close(fd);
    }
    // Comes after the dup2 calls, which would otherwise open these numbers again.
    for (const int fd : start.closed) ::close(fd);
    // An ignored signal stays ignored across exec, which is how nohup works too.
    for (const int signal : start.ignored) ::signal(signal, SIG_IGN);
    if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(127);
    // The program's own descriptor out of the way of those the step opens.
    if (start.inChild) {
      if (program >= 0 && program < 100) program = ::fcntl(program, F_DUPFD_CLOEXEC, 100);
      start.inChild();
    }
    constexpr uid_t kNobody = 65534;
    // The user id goes last: once it is given up, the process may no longer change its groups. A
    // run not started as root keeps its user.
    if (start.unprivileged && ::getuid() == 0 &&
        (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0)) {
      ::_exit(126);
    }
    if (start.fileSizeLimit) {
      // Soft and hard limit are equal, so an unprivileged program cannot raise its own again.
      const rlimit limit{rlim_t(*start.fileSizeLimit), rlim_t(*start.fileSizeLimit)};
      ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    for (const auto& [resource, value] : {std::pair{RLIMIT_AS, start.addressSpaceLimit},
                                          std::pair{RLIMIT_NOFILE, start.openFileLimit},
                                          std::pair{RLIMIT_NPROC, start.processLimit}}) {
      if (!value) continue;
      const rlimit limit{rlim_t(*value), rlim_t(*value)};
      ::setrlimit(resource, &limit);
    }
    if (start.function) {
      const int status = start.function();
      // What it printed reaches the pipes; nothing else of this process's
      // (the test's own files) is closed or flushed.
      std::fflush(stdout);
      std::fflush(stderr);
      ::_exit(status);
    }
    // Returns only on failure, so a program that could not be opened or started ends with status
    // 127.
    if (program >= 0) ::fexecve(program, argv.data(), envp.data());
    ::_exit(127);
  }
  if (program >= 0) ::close(program);
  closeIfOpen(in.read);
  // While this process held a write end itself, reading would never meet the end of the stream.
  closeIfOpen(out.write);
  closeIfOpen(err.write);

  // A child that dies early closes its input: the write then fails with
  // EPIPE instead of ending this process.
  struct sigaction ignore {};
  struct sigaction previous {};
  // Set after the fork, because the child would otherwise inherit the ignored signal and keep it
  // through exec.
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);

  ChildRun run;
  run.pid = pid;
  const auto deadline =
      std::chrono::steady_clock::now() + start.timeout.value_or(std::chrono::milliseconds::zero());
  std::size_t written = 0;
  // With no condition to wait for, the signal counts as sent, and the input closes as soon as it
  // is written.
  bool signalled = !start.signalWhen;
  // The input stays open, once written, until the signal is sent.
  bool inputDone = start.input.empty();
  if (inputDone && signalled) closeIfOpen(in.write);
  while (out.read >= 0 || err.read >= 0) {
    // With its reading end gone, the child's later writes to standard error fail.
    if (err.read >= 0 && start.closeErrorWhen && start.closeErrorWhen(run)) closeIfOpen(err.read);
    if (!signalled && start.signalWhen(run)) {
      ::kill(pid, start.signal);
      signalled = true;
      if (inputDone) closeIfOpen(in.write);
    }
    // While the condition is pending, poll wakes at least every 10 ms to ask again. A condition
    // that counts to more than 100 calls thus holds after about a second if the child stays quiet.
    int wait = signalled ? -1 : 10;
    if (start.timeout && !run.timedOut) {
      // Rounded up, so 0.4 ms left waits 1 ms rather than spinning on a wait of zero, and the kill
      // comes only once the deadline has passed.
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        ::kill(pid, SIGKILL);
        // The loop goes on after the kill, collecting what the child had already written until its
        // streams close.
        run.timedOut = true;
      } else if (wait < 0 || left.count() < wait) {
        wait = static_cast<int>(left.count());
      }
    }
    const int writeFd = inputDone ? -1 : in.write;
    pollfd fds[3] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}, {writeFd, POLLOUT, 0}};
    if (::poll(fds, 3, wait) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    char buffer[4096];
    const auto drain = [&](pollfd& entry, int& fd, std::string& into) {
      // Any event leads to a read, a hang-up included: remaining bytes come first, at most 4096 a
      // turn, then the end. A pseudo-terminal whose other end has closed may report an error
      // instead of an end, which closes it here as well.
      if (fd < 0 || entry.revents == 0) return;
      const ssize_t got = ::read(fd, buffer, sizeof buffer);
      if (got > 0) {
        into.append(buffer, std::size_t(got));
      } else if (got == 0 || errno != EINTR) {
        closeIfOpen(fd);
      }
    };
    drain(fds[0], out.read, run.out);
    drain(fds[1], err.read, run.err);
    if (writeFd >= 0 && fds[2].revents != 0) {
      const ssize_t put =
          ::write(in.write, start.input.data() + written, start.input.size() - written);
      if (put > 0) written += std::size_t(put);
      // A failed write, such as to a child that closed its input, ends the feeding but not the
      // run.
      if ((put < 0 && errno != EINTR) || written == start.input.size()) {
        inputDone = true;
        if (signalled) closeIfOpen(in.write);
      }
    }
  }
  ::sigaction(SIGPIPE, &previous, nullptr);
  closeIfOpen(in.write);

  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // As a shell reports it: exit status 3 gives 3, death by SIGTERM (15) gives 143.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return run;
}

// The first word is the program, looked up in PATH, so words must not be empty. Standard error,
// environment and working folder are this process's own. It waits without a timeout, and gives 127
// if the program could not be started.
int runWithFiles(const std::vector<std::string>& words, const std::filesystem::path& in,
                 const std::filesystem::path& out) {
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> texts(words);
  std::vector<char*> argv;
  for (std::string& word : texts) argv.push_back(word.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int refused = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (refused != 0) return 127;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Changes the environment of the whole process, so children started by runChild inherit it unless
// they set their own TMPDIR.
TemporaryFolder::TemporaryFolder() {
  if (const char* old = ::getenv("TMPDIR")) oldTmpdir_ = old;
  ::setenv("TMPDIR", folder_.root().c_str(), 1);
}

TemporaryFolder::~TemporaryFolder() {
  // Unset and set to an empty string are kept apart, so the former state comes back exactly.
  // Nested objects must end in reverse order for that.
  if (oldTmpdir_) {
    ::setenv("TMPDIR", oldTmpdir_->c_str(), 1);
  } else {
    ::unsetenv("TMPDIR");
  }
}

}  // namespace runtime::testing
