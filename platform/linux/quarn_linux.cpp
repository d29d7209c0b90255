#include "main/main.h"
#include "platform/linux/os_linux.h"

#include <limits.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char *argv[]) {
	// The raw arguments come first, before anything can fail; a password
	// never reaches the terminal or a log.
	puts("arguments");
	for (int i = 0; i < argc; i++) {
		const bool secret = i > 0 && strcmp(argv[i - 1], "--remote-fs-password") == 0;
		printf("%i: %s\n", i, secret ? "********" : argv[i]);
	}

	char cwd[PATH_MAX];
	if (getcwd(cwd, sizeof(cwd)) == nullptr) {
		cwd[0] = 0;
	}
	printf("Current path: %s\n", cwd);

	OS_Linux os;

	Error err = Main::setup(argv[0], argc - 1, &argv[1]);
	if (err == ERR_HELP) {
		return 0;
	}
	if (err != OK) {
		return 255;
	}

	if (Main::start()) {
		os.run();
	}
	Main::cleanup();

	return os.get_exit_code();
}
