// The README's recipe for spreading a capture's segments over hosts with GNU parallel, run
// for real: over ssh to this machine, through an sshd of the test's own (its own keys,
// config and port, in a mount namespace of its own for the folder sshd insists on), or in
// parallel's local mode where that cannot start. Either way the joined video must be the
// one-process capture.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "capture_run.h"
#include "probe.h"

static const std::string stretch = "--size 320x180 --fps 30 --from 20 --to 21";

static bool on_path(const char *program)
{
	return system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// A port nothing listens on now.
static int free_port()
{
	int s = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in addr = {};
	addr.sin_family = AF_INET;
	addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t len = sizeof addr;
	int port = 0;
	if(bind(s, (sockaddr *)&addr, sizeof addr) == 0 && getsockname(s, (sockaddr *)&addr, &len) == 0)
		port = ntohs(addr.sin_port);
	close(s);
	return port;
}

static int sh(const fs::path &dir, const std::string &script, RunResult *res = nullptr)
{
	RunResult r = run_program(dir, {"/bin/sh", "-c", script}, 120);
	if(res) *res = r;
	return r.status;
}

// An sshd on 127.0.0.1 for two host names, with everything it reads in dir; its pid, or -1.
static pid_t start_sshd(const fs::path &dir)
{
	if(!fs::exists("/usr/sbin/sshd") || !on_path("unshare") || !on_path("ssh-keygen")) return -1;
	if(sh(dir, "ssh-keygen -q -t ed25519 -N '' -f host_key && ssh-keygen -q -t ed25519 -N '' -f "
	           "id && cp id.pub authorized_keys") != 0)
		return -1;
	int port = free_port();
	std::string d = dir.string();
	write_file(dir / "sshd_config",
	           "Port " + std::to_string(port) + "\nListenAddress 127.0.0.1\nHostKey " + d +
	               "/host_key\nAuthorizedKeysFile " + d + "/authorized_keys\nPidFile " + d +
	               "/sshd.pid\nStrictModes no\nUsePAM no\nPasswordAuthentication no\n"
	               "KbdInteractiveAuthentication no\nPermitRootLogin prohibit-password\n"
	               "PrintLastLog no\n");
	write_file(dir / "ssh_config", "Host host-a host-b\n  HostName 127.0.0.1\n  Port " +
	                                   std::to_string(port) + "\n  IdentityFile " + d +
	                                   "/id\n  IdentitiesOnly yes\n  UserKnownHostsFile " + d +
	                                   "/known_hosts\n  StrictHostKeyChecking no\n  BatchMode yes\n"
	                                   "  LogLevel ERROR\n");
	pid_t pid = fork();
	if(pid == 0) {
		// sshd wants /run/sshd: a fresh /run seen by this sshd alone
		std::string run = "mount -t tmpfs tmpfs /run && mkdir -m 755 /run/sshd && exec "
		                  "/usr/sbin/sshd -D -e -f '" +
		                  d + "/sshd_config' >'" + d + "/sshd.log' 2>&1";
		execl("/usr/bin/unshare", "unshare", "--mount", "--propagation", "private", "/bin/sh", "-c",
		      run.c_str(), (char *)nullptr);
		_exit(127);
	}
	for(int i = 0; i < 50; i++) {
		if(sh(dir, "ssh -F ssh_config host-a true") == 0) return pid;
		int status;
		if(waitpid(pid, &status, WNOHANG) == pid) return -1;
		std::this_thread::sleep_for(std::chrono::milliseconds(100));
	}
	kill(pid, SIGTERM);
	waitpid(pid, nullptr, 0);
	return -1;
}

TEST(CaptureSegments, GnuParallelRecipeGivesTheOneProcessCapture)
{
	if(!on_path("parallel")) GTEST_SKIP() << "GNU parallel is not installed";
	fs::path dir = make_scratch_dir("parallel");
	const std::string capture = CAPTURE_BIN;
	ASSERT_EQ(sh(dir, "'" + capture + "' " + stretch + " --jobs 1 -q -o one.mp4"), 0);

	// nothing of parallel's or ssh's own goes outside the scratch folder
	std::string env =
	    "HOME='" + dir.string() + "' PARALLEL_HOME='" + dir.string() + "/parallel_home' ";
	std::string segment = "'" + capture + "' " + stretch + " --segment {}/3 -q";
	std::string recipe;
	pid_t sshd = start_sshd(dir);
	if(sshd > 0) {
		std::cout << "[ mode     ] over ssh to 127.0.0.1, hosts host-a and host-b\n";
		// the other hosts' copy of the show's folder, and the segments sent back
		fs::create_directories(dir / "remote");
		fs::copy(dir / "data", dir / "remote/data",
		         fs::copy_options::recursive | fs::copy_options::copy_symlinks);
		fs::copy(dir / "sdr", dir / "remote/sdr",
		         fs::copy_options::recursive | fs::copy_options::copy_symlinks);
		write_file(dir / "hosts", "1/host-a\n1/host-b\n");
		recipe = "seq 1 3 | " + env + "parallel --will-cite --ssh 'ssh -F " + dir.string() +
		         "/ssh_config' --sshloginfile hosts --workdir '" + dir.string() +
		         "/remote' --return 'gourdfall-{}-of-3.nut' --cleanup \"" + segment + "\"";
	} else {
		std::cout << "[ mode     ] parallel's local mode: no sshd could be started here\n";
		recipe = "seq 1 3 | " + env + "parallel --will-cite -j 3 \"" + segment + "\"";
	}
	RunResult res;
	int status =
	    sh(dir, recipe + " && '" + capture + "' --join gourdfall-*-of-3.nut -o joined.mp4", &res);
	if(sshd > 0) {
		kill(sshd, SIGTERM);
		waitpid(sshd, nullptr, 0);
		// the segments came back, and were cleaned up over there
		EXPECT_FALSE(fs::exists(dir / "remote/gourdfall-1-of-3.nut"));
	}
	ASSERT_EQ(status, 0) << res.err;
	for(int k = 1; k <= 3; k++)
		EXPECT_TRUE(fs::exists(dir / ("gourdfall-" + std::to_string(k) + "-of-3.nut"))) << k;

	auto video = probe(dir / "joined.mp4", "v:0"), audio = probe(dir / "joined.mp4", "a:0");
	EXPECT_EQ(video["nb_read_frames"], "30");
	EXPECT_EQ(video["avg_frame_rate"], "30/1");
	EXPECT_NEAR(number(video, "duration"), 1.0, 1e-3);
	EXPECT_EQ(number(audio, "start_time"), 0);
	std::vector<std::string> joined = decoded_frames(dir / "joined.mp4", 320, 180),
	                         single = decoded_frames(dir / "one.mp4", 320, 180);
	ASSERT_EQ(joined.size(), 30u);
	ASSERT_EQ(single.size(), 30u);
	for(int k = 0; k < 30; k++)
		EXPECT_LT(mean_difference(joined[k], single[k]), 3.0) << "frame " << k;
	EXPECT_TRUE(decoded_sound(dir / "joined.mp4") == decoded_sound(dir / "one.mp4"));
}
