// The installer child (progress values, the check from the unpacked descriptor, the
// shell's argument vector), the watchdog start, the progress program and the install log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "firmware/storage/CFwUpdater.h"
#include "firmware/storage/tests/update/PackageMaker.h"
#include "platform/instrument_paths.h"

namespace update_test {
namespace {

// The exec hook is a plain function pointer with no context, so the file it records into is kept
// here.
std::string g_execRecord;  // where the recording exec writes the argument vector

// Records the path and then each argv entry, separated by '|'. It ends the child with _exit(0), as
// a successful exec would, instead of returning into the test's own code.
int recordingExec(const char* path, char* const argv[]) {
  std::ofstream out(g_execRecord);
  out << path;
  for (int i = 0; argv[i] != nullptr; ++i) out << '|' << argv[i];
  out.close();
  ::_exit(0);
}

// Returns as a failed exec does, so the installer's error path runs.
int failingExec(const char*, char* const[]) { return -1; }

std::string readAll(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class InstallerTest : public KeyedRootTest {
 protected:
  void SetUp() override {
    KeyedRootTest::SetUp();
    g_execRecord = (root / "exec.txt").string();
  }
  void TearDown() override {
    // Restores the real exec, so later tests run the real shell.
    CFwUpdater::SetExecForTests(nullptr);
    KeyedRootTest::TearDown();
  }

  // The staged package sits at the root's tmp/firmware.bin with mode 0600; the installer reads it
  // from there.
  void stage(const std::string& package) { writeFile(root / "tmp/firmware.bin", package, 0600); }
  void stageArchive(const std::vector<TarEntry>& entries) { stage(makePackage(key, 1, makeTar(entries))); }

  // Runs the installer child to its end: everything it wrote on the pipe, its status.
  std::string runInstaller(int* status) {
    // The loop reads until EOF, which comes once every write end of the pipe is closed; only then
    // is the child reaped for its status.
    int fd = -1;
    const pid_t pid = CFwUpdater::RunFwUpdateProc(&fd);
    EXPECT_GT(pid, 0);
    EXPECT_GT(fd, 0);
    std::string pipe;
    char buf[64];
    ssize_t n;
    while ((n = ::read(fd, buf, sizeof buf)) > 0) pipe.append(buf, static_cast<std::size_t>(n));
    ::close(fd);
    ::waitpid(pid, status, 0);
    return pipe;
  }
  // The unpack directories below the root's /tmp.
  std::vector<std::filesystem::path> unpackDirs() const {
    std::vector<std::filesystem::path> out;
    if (!std::filesystem::exists(root / "tmp")) return out;
    for (const auto& e : std::filesystem::directory_iterator(root / "tmp")) {
      if (e.is_directory()) out.push_back(e.path());
    }
    return out;
  }
};

// The script writes 50 and 100, each NUL-terminated, to the descriptor given as $1. Between them
// it records $0 and $#, ARB_ROOT and its working folder, using relative paths that land in its
// working folder.
const std::string kInstallScript =
    "printf '50\\0' >&\"$1\"\n"
    "touch \"$(dirname \"$0\")/installed.marker\"\n"
    "printf '%s' \"$0 $#\" > \"$(dirname \"$0\")/args.txt\"\n"
    "printf '%s' \"$ARB_ROOT\" > firmware/root.txt\n"
    "pwd > firmware/cwd.txt\n"
    "printf '100\\0' >&\"$1\"\n";

TEST_F(InstallerTest, GoodPackageRunsItsOwnScript) {
  stageArchive({dir("firmware/"), file("firmware/install.sh", kInstallScript, 0644),
                file("firmware/Progbar", "#!/bin/sh\n", 0644)});
  int status = 0;
  const std::string pipe = runInstaller(&status);
  // 20 and 30 come from the installer before the script runs, then the script's 50 and 100: 3 + 3
  // + 3 + 4 = 13 bytes.
  EXPECT_EQ(pipe, std::string("20\0" "30\0" "50\0" "100\0", 13));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  const auto dirs = unpackDirs();
  ASSERT_EQ(dirs.size(), 1u);
  EXPECT_TRUE(std::filesystem::exists(dirs[0] / "firmware/installed.marker"));
  // The script ran as "sh <dir>/firmware/install.sh <fd>": one argument; in its unpack
  // folder (relative names land there), with the root's absolute path in ARB_ROOT.
  EXPECT_EQ(readAll(dirs[0] / "firmware/args.txt"), (dirs[0] / "firmware/install.sh").string() + " 1");
  EXPECT_EQ(readAll(dirs[0] / "firmware/cwd.txt"), dirs[0].string() + "\n");
  EXPECT_EQ(readAll(dirs[0] / "firmware/root.txt"), std::filesystem::absolute(root).lexically_normal().string());
  struct stat st {};
  ASSERT_EQ(::stat((dirs[0] / "firmware/Progbar").c_str(), &st), 0);
  // Progbar was packed with mode 0644, yet it is executable after unpacking.
  EXPECT_NE(st.st_mode & S_IXUSR, 0u);
}

TEST_F(InstallerTest, ShellGetsAnArgumentVector) {
  CFwUpdater::SetExecForTests(recordingExec);
  stageArchive({file("firmware/install.sh", "exit 0\n")});
  int status = 0;
  const std::string pipe = runInstaller(&status);
  EXPECT_EQ(pipe, std::string("20\0" "30\0", 6));
  const auto dirs = unpackDirs();
  ASSERT_EQ(dirs.size(), 1u);
  const std::string argv = readAll(g_execRecord);
  // The exec path, then argv: the shell's name, the script path and one more argument.
  const std::string prefix = "/bin/sh|/bin/sh|" + (dirs[0] / "firmware/install.sh").string() + "|";
  ASSERT_EQ(argv.rfind(prefix, 0), 0u) << argv;
  // Descriptor 3 is the pipe's write end, passed as a number the script redirects to.
  EXPECT_EQ(argv.substr(prefix.size()), "3");  // the pipe's write descriptor, one a shell can redirect to
}

TEST_F(InstallerTest, RefusedPackageReportsMinusOneAndUnpacksNothing) {
  std::string package = makePackage(key, 1, makeTar({file("firmware/install.sh", kInstallScript)}));
  package[10] = static_cast<char>(package[10] ^ 0x40);
  for (const std::string& staged : {package, makePackage(key, 1, makeTar({file("../escape", "x")}))}) {
    stage(staged);
    int status = 0;
    testing::internal::CaptureStderr();
    const std::string pipe = runInstaller(&status);
    testing::internal::GetCapturedStderr();
    // 20, then -1 with its NUL: 6 bytes. Exit status 1, and nothing is unpacked.
    EXPECT_EQ(pipe, std::string("20\0" "-1\0", 6));
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_TRUE(unpackDirs().empty());
    EXPECT_FALSE(std::filesystem::exists(root / "tmp/firmware.bin"));  // a refused package goes
  }
  // This run has nothing staged because the refused package was removed, and it still reports 20
  // then -1.
  int status = 0;
  testing::internal::CaptureStderr();
  EXPECT_EQ(runInstaller(&status), std::string("20\0" "-1\0", 6));
  testing::internal::GetCapturedStderr();
}

TEST_F(InstallerTest, MissingScriptOrShell) {
  // Without install.sh: 20 and 30, then the shell fails on the missing script.
  stageArchive({file("firmware/readme.txt", "no script")});
  int status = 0;
  EXPECT_EQ(runInstaller(&status), std::string("20\0" "30\0", 6));
  ASSERT_TRUE(WIFEXITED(status));
  // The shell itself runs and fails on the missing script, so the exit status is nonzero.
  EXPECT_NE(WEXITSTATUS(status), 0);
  // A shell that cannot start: the message and an abort.
  CFwUpdater::SetExecForTests(failingExec);
  testing::internal::CaptureStderr();
  EXPECT_EQ(runInstaller(&status), std::string("20\0" "30\0", 6));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("an error occurred in execvp\n"), std::string::npos) << err;
  // When the exec itself fails, the child prints the message and aborts instead of exiting.
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGABRT);
}

TEST_F(InstallerTest, WatchdogScriptRunsThroughTheShell) {
  // -1 both when the script is missing and when it is not executable.
  EXPECT_EQ(CFwUpdater::RunFwWatchdogProc(), -1);  // no script
  const auto script = root / "opt/kavor/watchdog.sh";
  writeFile(script, "echo started > \"$0.log\"\n", 0644);
  EXPECT_EQ(CFwUpdater::RunFwWatchdogProc(), -1);  // not executable
  ::chmod(script.c_str(), 0755);                    // no "#!" line: the shell runs it all the same
  const pid_t pid = CFwUpdater::RunFwWatchdogProc();
  ASSERT_GT(pid, 0);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(readAll(script.string() + ".log"), "started\n");
}

TEST_F(InstallerTest, ProgressProgramAndInstallLog) {
  const auto prog = root / "Progbar";
  writeFile(prog, "#!/bin/sh\necho \"$@\" > \"$0.args\"\n", 0644);
  testing::internal::CaptureStdout();
  // The progress program gets fixed options and the value 42, and the call echoes "progress 42" on
  // stdout.
  EXPECT_EQ(CFwUpdater::ReportProg(prog.c_str(), 42, true), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "\nprogress 42\n");
  EXPECT_EQ(readAll(prog.string() + ".args"), "-d KAVOR -r -1 -k -1 -p 42\n");
  const std::string longPath = "/" + std::string(260, 'p');
  testing::internal::CaptureStdout();
  // A path of 261 characters is refused with -1.
  EXPECT_EQ(CFwUpdater::ReportProg(longPath.c_str(), 1, false), -1);
  testing::internal::GetCapturedStdout();

  // Flushing before fork stops buffered output from being written twice, once by each process.
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  // After OpenInstallLogFile, printf output lands in the log, as "after" shows; running it in a
  // forked child leaves the test's own stdout untouched.
  if (pid == 0) {
    const int r = CFwUpdater::OpenInstallLogFile();
    std::printf("after\n");
    std::fflush(nullptr);
    ::_exit(r == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const auto log = root / "log/install_log.txt";
  struct stat st {};
  ASSERT_EQ(::stat(log.c_str(), &st), 0);
  // The log is created with mode 0644, and it starts with its creation header before the
  // installation line.
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  const std::string text = readAll(log);
  EXPECT_EQ(text.rfind("created on  ", 0), 0u) << text;
  EXPECT_NE(text.find("\nInstallation started on "), std::string::npos) << text;
  EXPECT_NE(text.find("after\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace update_test
