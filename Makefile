# The two commands a person needs: `make run` and `make test`. Both install any missing
# Debian packages first (scripts/install-deps.sh), then configure and build.
BUILD_DIR ?= build
SANITIZE_DIR ?= build-sanitize
TOOLS_DIR ?= build-tools
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 60
SOAK_SECONDS ?= 600
SOAK_SEED ?= 1
PREFIX ?= /usr/local
BENCH_DIR ?= build-bench
BENCH_RUNS ?= 11
BUILD_TYPE ?= RelWithDebInfo
WINDOWS_DIR ?= build-windows
ARM64_DIR ?= build-arm64
WEB_DIR ?= build-web
# libjpeg-turbo built for WebAssembly, kept between runs outside the clone.
WEB_CACHE ?= $(HOME)/.cache/kerrowind-web
WEB_PORT ?= 8080
# libjpeg-turbo and GoogleTest built for Windows, kept between runs outside the clone.
WINDOWS_CACHE ?= $(HOME)/.cache/kerrowind-windows
# The arm64 cross compiler, and the emulator and C++ library that run what it makes here.
ARM64_PACKAGES := crossbuild-essential-arm64 qemu-user libstdc++6:arm64
# The cross compiler, the tools to build Debian's sources for Windows, and wine to run the result.
WINDOWS_PACKAGES := g++-mingw-w64-x86-64-posix mingw-w64-tools nasm dpkg-dev wine64 wine
# What the tests, fuzzing, the input storm, memcheck and the package checks need beyond the build.
# labwc where the release has it (Debian 13 on), and wlr-randr, by which its tests set its scale.
TEST_PACKAGES := devscripts xvfb xdotool openbox weston mutter dbus-daemon xdg-desktop-portal xdg-desktop-portal-gtk sway kwin-wayland kwin-style-breeze labwc? wlr-randr wtype grim xwayland clang libclang-rt-dev valgrind \
	dpkg-dev fakeroot file desktop-file-utils appstream appstream-util lintian man-db x11-apps
# The benchmark's own library and its peers.
BENCH_PACKAGES := libbenchmark-dev gifsicle feh imagemagick
# CI treats warnings as errors.
WERROR := $(if $(CI),ON,OFF)

.PHONY: test-debian13 bench-debian13 viewer-bench arm64 test-arm64 release release-check web run-web test-web test-stress all deps test-deps build run test windows test-windows package-windows test-sanitize fuzz soak memcheck bench install package frames clean

all: build

deps:
	@sh scripts/install-deps.sh

test-deps: deps
	@sh scripts/install-deps.sh $(TEST_PACKAGES)

$(BUILD_DIR)/build.ninja:
	cmake -S . -B $(BUILD_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DKERROWIND_WERROR=$(WERROR)

build: deps $(BUILD_DIR)/build.ninja
	cmake --build $(BUILD_DIR)

# Without a display the viewer says so in one line and exits non-zero.
run: build
	./$(BUILD_DIR)/kerrowind

test: test-deps build
	ctest --test-dir $(BUILD_DIR) --output-on-failure

# `make test`, the Windows build's tests under wine and the page's suites, in a Debian 13 root
# made from Debian's archive (kept in DEBIAN13_ROOT, made again when missing or when the packages
# the targets install changed), against Debian 13's compilers and servers, in a network namespace
# of its own (scripts/debian-root.sh); then this machine's Debian packages (`make package` and
# the arm64 one, built on Debian 12) are installed there by apt, get the install check (arm64's
# program run under qemu) and are removed. Needs root, as mounting and chroot do.
DEBIAN13_ROOT ?= $(HOME)/.cache/kerrowind-debian13/root
WEB_TEST_PACKAGES := chromium python3-websockets firefox-esr webkit2gtk-driver xvfb
ROOT_PACKAGES = $(shell sh scripts/install-deps.sh --list $(TEST_PACKAGES) $(WINDOWS_PACKAGES) emscripten binaryen \
	$(WEB_TEST_PACKAGES) openbox $(BENCH_PACKAGES))
test-debian13: package arm64
	@sh scripts/install-deps.sh mmdebstrap
	cd $(ARM64_DIR) && cpack -G DEB >/dev/null
	$(if $(filter 0,$(shell id -u)),,sudo) CHECK_DEBS="$$(ls $(CURDIR)/$(BUILD_DIR)/kerrowind_*_$$(dpkg --print-architecture).deb \
		$(CURDIR)/$(ARM64_DIR)/kerrowind_*_arm64.deb)" \
		sh scripts/debian-root.sh "$(DEBIAN13_ROOT)" trixie 'build windows web' 'test test-windows test-web' $(ROOT_PACKAGES)

# The unit tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer.
test-sanitize: test-deps
	cmake -S . -B $(SANITIZE_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DKERROWIND_SANITIZE=ON -DKERROWIND_WERROR=$(WERROR)
	cmake --build $(SANITIZE_DIR)
	ctest --test-dir $(SANITIZE_DIR) --output-on-failure -L unit

# Start-up, memory and latency of the X11 and Wayland layers against bare floors of ours (Xlib;
# xdg-shell on weston), gifview and feh, each alternated over BENCH_RUNS runs (default 11) in
# Xvfb, then the micro-benchmarks
# (those of the X11 layer present to an Xvfb of their own), what presenting at the display's
# pace saves the X server and weston, the Windows build's figures (its dependencies' cold build,
# its size and its start-up under wine), then the web build's in headless Chromium, Lighthouse's
# scores among them (Lighthouse pinned in bench/lighthouse, installed from npm). Release build.
# BENCH_AGAINST=DIR, a checkout of an earlier commit with its `make windows web` done, adds its
# .exe's start-up under wine and its page's navigation to frame 0, alternated with today's.
bench: viewer-bench windows web
	@sh scripts/install-deps.sh chromium python3-websockets
	XVFB_SCREEN=2048x1536x24 sh scripts/with-xvfb.sh $(BENCH_DIR)/bench/micro_bench
	$(BENCH_DIR)/bench/pacing_bench 5 5
	$(WINE_ENV) sh scripts/bench-windows.sh "$(WINDOWS_CACHE)" "$(CURDIR)/cmake/mingw-w64-x86_64.cmake" \
		$(WINDOWS_DIR)/kerrowind.exe $(BENCH_DIR)/bench/viewer_bench \
		$(if $(BENCH_AGAINST),$(BENCH_AGAINST)/$(WINDOWS_DIR)/kerrowind.exe)
	sh scripts/lighthouse-deps.sh "$(WEB_CACHE)"
	/usr/bin/python3 bench/web_bench.py $(WEB_DIR) $(BENCH_DIR)/tests/kerrowind_frame_patches \
		--native-bench $(BENCH_DIR)/bench/micro_bench $(if $(BENCH_AGAINST),--against $(BENCH_AGAINST)/$(WEB_DIR)) \
		--lighthouse "$(WEB_CACHE)/lighthouse/node_modules/.bin/lighthouse"

# The start-up, memory and latency rows alone (viewer_bench), BENCH_ONLY picking among them.
viewer-bench: test-deps
	@sh scripts/install-deps.sh $(BENCH_PACKAGES)
	cmake -S . -B $(BENCH_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKERROWIND_BUILD_BENCH=ON
	cmake --build $(BENCH_DIR)
	convert -delay 4 -loop 0 frames/frame_*.jpg $(BENCH_DIR)/frames.gif
	$(BENCH_DIR)/bench/viewer_bench $(BENCH_RUNS) $(BENCH_DIR)/frames.gif frames $(BENCH_DIR)/bench/floor_viewer \
		$(BENCH_DIR)/bench/wayland_floor_viewer $(BENCH_DIR)/kerrowind

# viewer_bench's rows in the Debian 13 root, against that release's compositors and floors.
bench-debian13:
	@sh scripts/install-deps.sh mmdebstrap
	$(if $(filter 0,$(shell id -u)),,sudo) sh scripts/debian-root.sh "$(DEBIAN13_ROOT)" trixie build \
		'viewer-bench $(if $(BENCH_ONLY),BENCH_ONLY=$(BENCH_ONLY)) BENCH_RUNS=$(BENCH_RUNS)' $(ROOT_PACKAGES)

# kerrowind.exe for 64-bit Windows, cross-compiled here, in $(WINDOWS_DIR)/.
windows: deps
	@sh scripts/install-deps.sh $(WINDOWS_PACKAGES)
	sh scripts/windows-deps.sh "$(WINDOWS_CACHE)" "$(CURDIR)/cmake/mingw-w64-x86_64.cmake"
	cmake -S . -B $(WINDOWS_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKERROWIND_WERROR=$(WERROR) \
		-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/mingw-w64-x86_64.cmake \
		-DKERROWIND_WINDOWS_PREFIX="$(WINDOWS_CACHE)/prefix"
	cmake --build $(WINDOWS_DIR)
	@ls -l $(WINDOWS_DIR)/kerrowind.exe

# The unit tests built for Windows, run under wine; then the end-to-end tests (the Linux test
# program) against kerrowind.exe under wine on Xvfb, with openbox to hand wine the keyboard.
# No prompts to fetch wine's .NET and HTML engines, which nothing here uses.
WINE_ENV := WINEDEBUG=-all WINEDLLOVERRIDES="mscoree=;mshtml=" WINEPREFIX="$(WINDOWS_CACHE)/wine"
test-windows: windows test-deps build
	@sh scripts/install-deps.sh openbox
	$(WINE_ENV) wineboot -i >/dev/null 2>&1 || true
	@# The Win32 layer's tests make windows: they get an Xvfb of their own, and one wine server
	@# for all of them, ended before the Xvfb it serves.
	$(WINE_ENV) sh scripts/with-xvfb.sh sh scripts/with-wineserver.sh \
		ctest --test-dir $(WINDOWS_DIR) --output-on-failure
	$(WINE_ENV) KERROWIND_E2E_VIEWER="wine $(CURDIR)/$(WINDOWS_DIR)/kerrowind.exe" \
		KERROWIND_E2E_WINDOW_MANAGER=openbox $(BUILD_DIR)/tests/kerrowind_e2e

# kerrowind for 64-bit ARM Linux in $(ARM64_DIR)/: the same build, cross-compiled with Debian's
# aarch64-linux-gnu toolchain against the arm64 packages of its libraries (the architecture
# added to dpkg's when missing); what it makes runs here under qemu's user-mode emulator.
arm64:
	@sh scripts/install-deps.sh --arch arm64 $(ARM64_PACKAGES)
	cmake -S . -B $(ARM64_DIR) -G Ninja -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) -DKERROWIND_WERROR=$(WERROR) \
		-DCMAKE_TOOLCHAIN_FILE=$(CURDIR)/cmake/aarch64-linux-gnu.cmake
	cmake --build $(ARM64_DIR)

# Every test of the arm64 build, the end-to-end suites against this machine's display servers
# among them: the tests and the viewer they start run under qemu-aarch64, named in each command.
# Debian's qemu-user rather than qemu-user-static: it brings no binfmt entries, so nothing is
# registered with the kernel, now or at the next boot.
test-arm64: test-deps arm64
	ctest --test-dir $(ARM64_DIR) --output-on-failure

# The viewer for web browsers in $(WEB_DIR)/: index.html, kerrowind.js and kerrowind.wasm, a static
# folder any web server can host. Debian's emscripten works offline; its node needs NODE_PATH to
# find Debian's JavaScript modules, and CMake's checks run under node without its fetch.
EMSCRIPTEN_ENV := NODE_PATH=/usr/share/nodejs
web: deps
	@sh scripts/install-deps.sh emscripten binaryen dpkg-dev
	$(EMSCRIPTEN_ENV) sh scripts/web-deps.sh "$(WEB_CACHE)"
	$(EMSCRIPTEN_ENV) cmake -S . -B $(WEB_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKERROWIND_WERROR=$(WERROR) \
		-DCMAKE_TOOLCHAIN_FILE=/usr/share/emscripten/cmake/Modules/Platform/Emscripten.cmake \
		"-DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node;--no-experimental-fetch" \
		-DCMAKE_FIND_ROOT_PATH="$(WEB_CACHE)/prefix"
	$(EMSCRIPTEN_ENV) cmake --build $(WEB_DIR)
	@ls -l $(WEB_DIR)/index.html $(WEB_DIR)/kerrowind.js $(WEB_DIR)/kerrowind.wasm

# Serves the web build on 127.0.0.1 (WEB_PORT, default 8080) until interrupted, compressed as a
# real host should serve it (tools/web_server.py).
run-web: web
	python3 tools/web_server.py $(WEB_DIR) $(WEB_PORT)

# End-to-end tests of the web build from Debian's Python: in headless Chromium through its
# DevTools protocol, in Firefox ESR through its WebDriver BiDi and in WebKitGTK's MiniBrowser
# through WebKitWebDriver on an Xvfb of its own (WEB_ENGINES picks among them).
WEB_ENGINES ?= chromium,firefox,webkit
test-web: web build
	@sh scripts/install-deps.sh $(WEB_TEST_PACKAGES)
	KERROWIND_WEB_ENGINES=$(WEB_ENGINES) /usr/bin/python3 tests/web/web_e2e_test.py $(WEB_DIR) \
		$(BUILD_DIR)/tests/kerrowind_frame_patches
	@# Once more from a host that sends the strictest policy (docs/hosting.md): a report of
	@# anything the browser refused fails the run.
	reports=$$(mktemp) && KERROWIND_WEB_POLICY=$$reports KERROWIND_WEB_ENGINES=$(WEB_ENGINES) \
		/usr/bin/python3 tests/web/web_e2e_test.py $(WEB_DIR) $(BUILD_DIR)/tests/kerrowind_frame_patches; \
		status=$$?; rm -f $$reports; exit $$status

# The end-to-end suites STRESS_RUNS times (default 5) with one core kept busy by a competing
# process: the native ones (X11, weston, KWin, sway), the Windows build's under wine and the web
# build's in the engines WEB_ENGINES names (STRESS_SUITES picks among native, wine and web); then
# a table of each test's passes and failures. Logs in $(BUILD_DIR)/stress/.
STRESS_RUNS ?= 5
STRESS_SUITES ?= native wine web
STRESS_native := native=ctest --test-dir $(BUILD_DIR) -L e2e --output-on-failure
STRESS_wine := wine=$(WINE_ENV) KERROWIND_E2E_VIEWER="wine $(CURDIR)/$(WINDOWS_DIR)/kerrowind.exe" \
	KERROWIND_E2E_WINDOW_MANAGER=openbox $(BUILD_DIR)/tests/kerrowind_e2e
STRESS_web := web=KERROWIND_WEB_ENGINES=$(WEB_ENGINES) /usr/bin/python3 tests/web/web_e2e_test.py $(WEB_DIR) $(BUILD_DIR)/tests/kerrowind_frame_patches
test-stress: test-deps build $(if $(filter wine,$(STRESS_SUITES)),windows) $(if $(filter web,$(STRESS_SUITES)),web)
	@sh scripts/install-deps.sh openbox chromium python3-websockets $(if $(filter web,$(STRESS_SUITES)),firefox-esr webkit2gtk-driver xvfb)
	@# The prefix made ready, then its server ended: a server left running keeps the display it
	@# started with (none here), and every Windows program of the runs would show on it.
	$(if $(filter wine,$(STRESS_SUITES)),$(WINE_ENV) wineboot -i >/dev/null 2>&1; $(WINE_ENV) wineserver -k 2>/dev/null || true)
	sh scripts/stress.sh $(STRESS_RUNS) $(BUILD_DIR)/stress $(foreach s,$(STRESS_SUITES),'$(STRESS_$(s))')

# The Windows installer, $(WINDOWS_DIR)/kerrowind-<version>-setup.exe, then checked under wine:
# a silent install, the installed program's window, a silent uninstall that leaves nothing.
package-windows: windows
	@sh scripts/install-deps.sh nsis xvfb xdotool openbox
	cd $(WINDOWS_DIR) && cpack
	$(WINE_ENV) sh scripts/with-xvfb.sh sh tests/install/check_windows_installer.sh $(WINDOWS_DIR)/kerrowind-*-setup.exe

# Installs under PREFIX (default /usr/local), staged under DESTDIR when given.
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD_DIR) --prefix "$(PREFIX)"

# The Debian package, as $(BUILD_DIR)/kerrowind_<version>_<arch>.deb.
package: test-deps build
	cd $(BUILD_DIR) && cpack
	@ls $(BUILD_DIR)/kerrowind_*.deb

# Each libFuzzer target for FUZZ_SECONDS (default 60), with ASan and UBSan.
fuzz: test-deps
	CXX=clang++ cmake -S . -B $(FUZZ_DIR) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKERROWIND_FUZZ=ON -DKERROWIND_BUILD_TESTS=OFF
	cmake --build $(FUZZ_DIR) --target frame_store_fuzz playback_fuzz kdeglobals_fuzz portal_answers_fuzz
	sh scripts/run-fuzz.sh $(FUZZ_DIR) $(FUZZ_SECONDS)

# The input storm against the real viewer for SOAK_SECONDS (default 10 minutes).
soak: test-deps build
	$(BUILD_DIR)/tests/kerrowind_soak $(SOAK_SECONDS) $(SOAK_SEED)

# A short headless run under valgrind's memcheck: no invalid access, nothing of ours leaked.
memcheck: test-deps build
	sh scripts/memcheck.sh $(BUILD_DIR)/kerrowind

# Renders frames/frame_00.jpg ... frame_23.jpg, docs/contact-sheet.png and the icons in
# data/icons again.
frames: deps
	@sh scripts/install-deps.sh zlib1g-dev
	cmake -S . -B $(TOOLS_DIR) -G Ninja -DCMAKE_BUILD_TYPE=Release -DKERROWIND_BUILD_TOOLS=ON -DKERROWIND_BUILD_TESTS=OFF
	cmake --build $(TOOLS_DIR) --target render_frames
	$(TOOLS_DIR)/tools/render_frames/render_frames frames docs/contact-sheet.png data/icons

# A release of the commit checked out, in dist/: the Debian packages for amd64 and arm64, the
# Windows installer, the web page's folder and the source, named with the version in VERSION,
# and SHA256SUMS. Refuses a tree with uncommitted changes and a version CHANGELOG.md has no entry
# for.
RELEASE_PACKAGES := $(WINDOWS_PACKAGES) $(ARM64_PACKAGES) nsis emscripten binaryen dpkg-dev fakeroot
release: deps
	@sh scripts/install-deps.sh --arch arm64 $(RELEASE_PACKAGES)
	sh scripts/release.sh "$(WINDOWS_CACHE)" "$(WEB_CACHE)"

# Makes the release twice, from two clones at different paths, the second a minute later with
# another time zone, locale, umask and host name, and compares them bit for bit; diffoscope shows
# any difference.
# Then checks the first one's files as their users meet them (scripts/check-release.sh).
release-check: test-deps build
	@sh scripts/install-deps.sh --arch arm64 $(RELEASE_PACKAGES) diffoscope-minimal libimage-exiftool-perl p7zip-full openbox \
		chromium python3-websockets
	$(WINE_ENV) wineboot -i >/dev/null 2>&1; $(WINE_ENV) wineserver -k 2>/dev/null || true
	$(WINE_ENV) PATCHES_TOOL="$(CURDIR)/$(BUILD_DIR)/tests/kerrowind_frame_patches" \
		sh scripts/release-check.sh "$(WINDOWS_CACHE)" "$(WEB_CACHE)"

clean:
	rm -rf $(BUILD_DIR) $(ARM64_DIR) $(SANITIZE_DIR) $(TOOLS_DIR) $(FUZZ_DIR) $(BENCH_DIR) build-release dist
