#ifndef HTTP_TEST_SERVERS_H
#define HTTP_TEST_SERVERS_H

// Real HTTP servers on loopback that the tests and benchmarks start and stop
// themselves: nginx serving fixed files from a temporary folder, and the
// small scripted Python server of tests/data/http. Free of GoogleTest so the
// benchmarks can use it too.

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

extern char **environ;

namespace http_test {

inline std::string make_temp_dir(const char *p_prefix) {
	std::string pattern = (std::filesystem::temp_directory_path() / (std::string(p_prefix) + "XXXXXX")).string();
	std::vector<char> buf(pattern.begin(), pattern.end());
	buf.push_back(0);
	return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

// The first executable of the name in the folders of PATH, then in the
// system folders (nginx lives in /usr/sbin, often not on a user's PATH).
inline std::string find_program(const std::string &p_name) {
	std::string path = getenv("PATH") ? getenv("PATH") : "";
	path += ":/usr/sbin:/usr/bin:/sbin:/bin";
	size_t start = 0;
	while (start <= path.size()) {
		size_t end = path.find(':', start);
		if (end == std::string::npos) {
			end = path.size();
		}
		const std::string candidate = path.substr(start, end - start) + "/" + p_name;
		if (end > start && access(candidate.c_str(), X_OK) == 0) {
			return candidate;
		}
		start = end + 1;
	}
	return std::string();
}

inline uint16_t pick_free_port() {
	int fd = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in a = {};
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	socklen_t len = sizeof(a);
	uint16_t port = 0;
	if (fd >= 0 && bind(fd, (sockaddr *)&a, len) == 0 && getsockname(fd, (sockaddr *)&a, &len) == 0) {
		port = ntohs(a.sin_port);
	}
	if (fd >= 0) {
		close(fd);
	}
	return port;
}

inline bool port_accepts(uint16_t p_port) {
	int fd = socket(AF_INET, SOCK_STREAM, 0);
	sockaddr_in a = {};
	a.sin_family = AF_INET;
	a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
	a.sin_port = htons(p_port);
	const bool ok = fd >= 0 && connect(fd, (sockaddr *)&a, sizeof(a)) == 0;
	if (fd >= 0) {
		close(fd);
	}
	return ok;
}

// A child process with its stdin and stdout on pipes. Ended with SIGTERM
// (and its stdin closed) when stopped or destroyed.
class ChildProcess {
public:
	pid_t pid = -1;
	int stdin_fd = -1;
	int stdout_fd = -1;

	bool start(const std::vector<std::string> &p_args) {
		int in_pipe[2], out_pipe[2];
		if (pipe2(in_pipe, O_CLOEXEC) != 0 || pipe2(out_pipe, O_CLOEXEC) != 0) {
			return false;
		}
		posix_spawn_file_actions_t actions;
		posix_spawn_file_actions_init(&actions);
		posix_spawn_file_actions_adddup2(&actions, in_pipe[0], 0);
		posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
		std::vector<char *> argv;
		for (const std::string &a : p_args) {
			argv.push_back(const_cast<char *>(a.c_str()));
		}
		argv.push_back(nullptr);
		const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
		posix_spawn_file_actions_destroy(&actions);
		close(in_pipe[0]);
		close(out_pipe[1]);
		stdin_fd = in_pipe[1];
		stdout_fd = out_pipe[0];
		if (rc != 0) {
			pid = -1;
			return false;
		}
		return true;
	}

	// One line of the child's output, without its newline.
	std::string read_line() {
		std::string line;
		char c;
		while (read(stdout_fd, &c, 1) == 1 && c != '\n') {
			line += c;
		}
		return line;
	}

	void stop() {
		if (stdin_fd >= 0) {
			close(stdin_fd);
			stdin_fd = -1;
		}
		if (pid > 0) {
			kill(pid, SIGTERM);
			waitpid(pid, nullptr, 0);
			pid = -1;
		}
		if (stdout_fd >= 0) {
			close(stdout_fd);
			stdout_fd = -1;
		}
	}

	~ChildProcess() { stop(); }
};

// nginx in the foreground as one process (no master, no workers, so no
// user switch whether it runs as root or not), every path it writes inside
// its temporary folder. Serves www/ of that folder; each response names its
// connection's serial number in "X-Connection", so keep-alive is visible.
class Nginx {
public:
	std::string dir;
	uint16_t port = 0;
	ChildProcess process;

	std::string www() const { return dir + "/www"; }

	// Empty on success, else why it could not start.
	std::string start() {
		const std::string nginx = find_program("nginx");
		if (nginx.empty()) {
			return "nginx is not installed (Debian package nginx-light): run tools/setup";
		}
		dir = make_temp_dir("quarn_nginx_");
		if (dir.empty()) {
			return "cannot make a temporary folder for nginx";
		}
		std::filesystem::create_directories(www());
		std::filesystem::create_directories(dir + "/tmp");
		port = pick_free_port();
		std::ofstream conf(dir + "/nginx.conf");
		conf << "daemon off;\nmaster_process off;\nworker_processes 1;\n"
		     << "pid " << dir << "/nginx.pid;\n"
		     << "error_log " << dir << "/error.log warn;\n"
		     << "events { worker_connections 256; }\n"
		     << "http {\n"
		     << "  access_log off;\n"
		     << "  client_body_temp_path " << dir << "/tmp/body;\n"
		     << "  proxy_temp_path " << dir << "/tmp/proxy;\n"
		     << "  fastcgi_temp_path " << dir << "/tmp/fastcgi;\n"
		     << "  uwsgi_temp_path " << dir << "/tmp/uwsgi;\n"
		     << "  scgi_temp_path " << dir << "/tmp/scgi;\n"
		     << "  keepalive_requests 1000000;\n"
		     << "  keepalive_timeout 60s;\n"
		     << "  sendfile on;\n"
		     << "  server {\n"
		     << "    listen 127.0.0.1:" << port << ";\n"
		     << "    root " << www() << ";\n"
		     << "    add_header X-Connection $connection always;\n"
		     << "  }\n"
		     << "}\n";
		conf.close();
		if (!process.start({ nginx, "-p", dir, "-e", dir + "/error.log", "-c", dir + "/nginx.conf" })) {
			return "cannot start " + nginx;
		}
		for (int i = 0; i < 500; i++) {
			if (port_accepts(port)) {
				return std::string();
			}
			int st = 0;
			if (waitpid(process.pid, &st, WNOHANG) == process.pid) {
				process.pid = -1;
				std::ifstream log(dir + "/error.log");
				std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
				return "nginx exited at start: " + text;
			}
			std::this_thread::sleep_for(std::chrono::milliseconds(10));
		}
		return "nginx did not listen on port " + std::to_string(port);
	}

	void write_file(const std::string &p_name, const std::string &p_content) const {
		std::ofstream f(www() + "/" + p_name, std::ios::binary);
		f.write(p_content.data(), std::streamsize(p_content.size()));
	}

	void stop() {
		process.stop();
		if (!dir.empty()) {
			std::error_code ec;
			std::filesystem::remove_all(dir, ec);
			dir.clear();
		}
	}

	~Nginx() { stop(); }
};

// The scripted server of tests/data/http/http_test_server.py.
class PythonHTTPServer {
public:
	std::string dir;
	uint16_t port = 0;
	ChildProcess process;

	std::string log_path() const { return dir + "/requests.log"; }

	std::string start(const std::string &p_script) {
		const std::string python = find_program("python3");
		if (python.empty()) {
			return "python3 is not installed: run tools/setup";
		}
		dir = make_temp_dir("quarn_pyhttp_");
		if (dir.empty()) {
			return "cannot make a temporary folder for the Python server";
		}
		if (!process.start({ python, p_script, log_path() })) {
			return "cannot start " + python + " " + p_script;
		}
		const std::string line = process.read_line();
		port = uint16_t(atoi(line.c_str()));
		if (!port) {
			return "the Python server printed no port (" + line + ")";
		}
		return std::string();
	}

	// The request heads the server has read, in order.
	std::vector<std::string> requests() const {
		std::ifstream log(log_path(), std::ios::binary);
		std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
		std::vector<std::string> out;
		size_t start = 0;
		size_t end;
		while ((end = text.find("=====\n", start)) != std::string::npos) {
			out.push_back(text.substr(start, end - start));
			start = end + 6;
		}
		return out;
	}

	void clear_log() const { std::ofstream(log_path(), std::ios::trunc); }

	void stop() {
		process.stop();
		if (!dir.empty()) {
			std::error_code ec;
			std::filesystem::remove_all(dir, ec);
			dir.clear();
		}
	}

	~PythonHTTPServer() { stop(); }
};

} // namespace http_test

#endif // HTTP_TEST_SERVERS_H
