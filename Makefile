# Zolga Virade: one-command set-up, build, run and test on Debian 12.
#
#   make run              install what is missing, build the game and its sounds (no tests or
#                         benchmarks), play
#   make test             the same set-up, then every test (unit, sound, real-window)
#   make test SANITIZE=1  the same in build-sanitize/ with ASan and UBSan
#   make bench            build and run the benchmarks (and the desktop's CPU on each screen under Xvfb)
#   make install          build, then install under PREFIX (default /usr/local; DESTDIR honoured)
#   make uninstall        remove what make install wrote (same PREFIX and DESTDIR; no build needed)
#   make deb              build the Debian package (source and binary) into dist/
#   make deb-check        build the package and check it with lintian
#   make screenshots      retake the README's pictures (docs/) from the game in a real window
#                         and from the page in the browser
#   make web              build the browser page into dist/web/ (static files for any web host)
#   make web-run          build it and serve dist/web/ on http://127.0.0.1:8000/ (PORT= to change)
#   make web-bench        the page's figures in headless Chromium (bytes, start-up, frame rate, frame cost),
#                         and its verifier's time under Node against the desktop's
#   make web-audit        Lighthouse's scores of the page, both presets (Lighthouse from npm, pinned
#                         in web/audit/, installed into the build folder; needs the npm registry)
#   make server-run       build the page and the score server and serve both on http://127.0.0.1:8080/ (PORT=)
#   make server-bench     the score server's verified ten-minute games a second, and its reads a second with wrk
#   make fuzz             fuzz the replay reader with libFuzzer for FUZZ_SECONDS (default 180)
#   make soak             1,000 stages of random input through the game with no window, under
#                         ASan and UBSan (build-sanitize/), every game's replay verified

SANITIZE ?= 0
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)
PREFIX   ?= /usr/local

ifeq ($(SANITIZE),1)
BUILD_DIR   := build-sanitize
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo -DZV_SANITIZE=ON
else
BUILD_DIR   := build
CMAKE_FLAGS := -DCMAKE_BUILD_TYPE=RelWithDebInfo
endif

# What each goal needs from Debian. Building and playing need only the first list; the
# tests add their tools, emscripten and the browser; the package adds its tools. `make deps`
# alone installs everything.
BUILD_PACKAGES := build-essential cmake pkg-config \
            freeglut3-dev libglu1-mesa-dev libx11-dev libopenal-dev libalut-dev \
            libgtest-dev libgmock-dev libbenchmark-dev \
            librsvg2-bin zlib1g-dev \
            libcpp-httplib-dev libsqlite3-dev libpq-dev nlohmann-json3-dev libcurl4-openssl-dev \
            libboost-dev libxml2-dev libssl-dev
TEST_PACKAGES := xvfb xauth xdotool x11-apps x11-utils imagemagick python3 python3-pil python3-numpy \
            libfaketime \
            desktop-file-utils appstream man-db shared-mime-info \
            gifsicle \
            postgresql wrk
# The page's verifier runs on Debian's Node (emscripten's own steps do too); the page's
# modules are joined into one script by esbuild, its scripts minified with terser and its
# pictures recompressed with optipng.
WEB_PACKAGES := emscripten nodejs python3 esbuild terser optipng
BROWSER_PACKAGES := chromium chromium-driver python3-selenium
FUZZ_PACKAGES := clang libclang-rt-14-dev
# The package builds the page too, for the server's package.
DEB_PACKAGES := debhelper dpkg-dev fakeroot lintian desktop-file-utils appstream man-db emscripten esbuild terser optipng python3

PACKAGES := $(BUILD_PACKAGES)
ifneq ($(filter deps,$(MAKECMDGOALS)),)
PACKAGES += $(TEST_PACKAGES) $(WEB_PACKAGES) $(BROWSER_PACKAGES) $(DEB_PACKAGES) $(FUZZ_PACKAGES)
endif
ifneq ($(filter fuzz,$(MAKECMDGOALS)),)
PACKAGES += $(FUZZ_PACKAGES)
endif
ifneq ($(filter web-audit,$(MAKECMDGOALS)),)
PACKAGES += $(WEB_PACKAGES) chromium
endif
ifneq ($(filter test bench screenshots web-bench server-bench,$(MAKECMDGOALS)),)
PACKAGES += $(TEST_PACKAGES) $(WEB_PACKAGES) $(BROWSER_PACKAGES)
endif
ifneq ($(filter web web-run server-run,$(MAKECMDGOALS)),)
PACKAGES += $(WEB_PACKAGES)
endif
ifneq ($(filter deb deb-check,$(MAKECMDGOALS)),)
PACKAGES += $(DEB_PACKAGES)
endif
PACKAGES := $(sort $(PACKAGES))

PORT ?= 8000

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps build configure run test bench fuzz soak screenshots web web-run web-bench web-audit server-run server-bench clean install uninstall deb deb-check

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' "$$p" 2>/dev/null | grep -q 'ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get -o DPkg::Lock::Timeout=600 update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends $$missing; \
	fi

configure: deps
	cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS)

build: configure
	cmake --build $(BUILD_DIR) -j $(JOBS)

# Only what playing needs: the game and its sounds. make test and make bench build the rest.
run: configure
	cmake --build $(BUILD_DIR) --target zolga-virade sounds -j $(JOBS)
	@if [ -z "$$DISPLAY" ]; then \
	  echo "No X display is available: start the game from a desktop session (DISPLAY is not set)." >&2; \
	  exit 1; \
	fi
	cd $(BUILD_DIR) && ./zolga-virade

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure

bench: build
	$(BUILD_DIR)/zolga-bench
	/usr/bin/python3 bench/desktop_pace.py $(BUILD_DIR)/zolga-virade

# Random input through the whole game under the sanitizers; prints the stages a second and
# stops at the first fault (a sanitizer's report, or a replay that does not verify).
SOAK_STAGES ?= 1000
soak: deps
	$(MAKE) configure SANITIZE=1
	cmake --build build-sanitize --target zolga-replaybot -j $(JOBS)
	build-sanitize/zolga-replaybot soak $(SOAK_STAGES) 1

# The replay reader under libFuzzer with ASan and UBSan, from a seed corpus of valid
# replays; not part of make test. fuzz/CMakeLists.txt builds it with clang in build-fuzz/,
# from the game's one list of sources. What it finds is left in build-fuzz/ as crash-* files.
FUZZ_SECONDS ?= 180
FUZZ_DIR     := build-fuzz

fuzz: deps
	cmake -S fuzz -B $(FUZZ_DIR) -DCMAKE_BUILD_TYPE= -DCMAKE_CXX_COMPILER=clang++
	cmake --build $(FUZZ_DIR) -j $(JOBS)
	mkdir -p $(FUZZ_DIR)/corpus $(FUZZ_DIR)/found
	$(FUZZ_DIR)/make-corpus $(FUZZ_DIR)/corpus
	cd $(FUZZ_DIR) && ./replay-reader-fuzz -max_total_time=$(FUZZ_SECONDS) -max_len=65536 \
	  -timeout=10 -print_final_stats=1 found corpus

# PREFIX may hold spaces: it is quoted, and made absolute by the script.
install: build
	sh tools/install-tree.sh install "$(BUILD_DIR)" "$(PREFIX)"

# Reads the list that install left in the installed tree: no build folder needed.
uninstall:
	sh tools/install-tree.sh uninstall "$(PREFIX)"

# The package is built the standard way, source and binary, by dpkg-buildpackage with
# debhelper from debian/ (the real-window tests left out: no display needed). Debian's
# tools leave the results in the folder above the tree; they are then moved into dist/:
# the .changes file and every file it lists. The package is native (no orig tarball), so
# its names carry the version from debian/changelog as it is: zolga-virade_<version>_<arch>.
CHANGES = zolga-virade_$$(dpkg-parsechangelog -S Version)_$$(dpkg-architecture -qDEB_HOST_ARCH).changes

deb: deps
	dpkg-buildpackage -us -uc -j$(JOBS)
	mkdir -p dist
	changes=$(CHANGES); \
	files="$$changes $$(awk '/^Files:/ { on = 1; next } /^[^ ]/ { on = 0 } on { print $$NF }' ../$$changes)"; \
	for f in $$files; do mv -f "../$$f" dist/ || exit 1; done; \
	cd dist && ls -l $$files

deb-check: deb
	lintian --fail-on error,warning --display-info --info dist/$(CHANGES)

screenshots: build web
	/usr/bin/python3 tests/e2e/screenshots.py $(BUILD_DIR)/zolga-virade docs
	/usr/bin/python3 tests/web/screenshot.py dist/web docs

# The page is built by the main build's "web" target (emscripten, in $(BUILD_DIR)/web-build)
# and copied whole into dist/web/.
web: configure
	cmake --build $(BUILD_DIR) --target web
	rm -rf dist/web
	mkdir -p dist
	cp -r $(BUILD_DIR)/web dist/web
	@echo "The page is in dist/web/ ($$(cat dist/web/* | wc -c) bytes): copy that folder to any static web host."

web-run: web
	@echo "Serving dist/web/ on http://127.0.0.1:$(PORT)/ (Ctrl+C stops it)"
	cd dist/web && python3 -m http.server $(PORT) --bind 127.0.0.1

web-bench: web
	/usr/bin/python3 bench/web_bench.py dist/web
	/usr/bin/python3 bench/web_long_tasks.py dist/web $(BUILD_DIR)
	cmake --build $(BUILD_DIR) --target zolga-replaybot -j $(JOBS)
	/usr/bin/python3 bench/verify_node.py $(BUILD_DIR)

# Lighthouse and its node modules live in $(BUILD_DIR)/web-audit, installed exactly as
# web/audit/package-lock.json pins them (again only when the lock changed). Two of them ask
# for the "latest" of their own dependencies, which npm ci checks against the registry; the
# package.json's overrides hold those at the locked versions. npm comes with Debian's nodejs
# on most machines; Debian's own npm package is installed when it is missing.
web-audit: web
	@command -v npm >/dev/null || DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends npm
	mkdir -p $(BUILD_DIR)/web-audit
	@if ! cmp -s web/audit/package-lock.json $(BUILD_DIR)/web-audit/package-lock.json \
	    || [ ! -x $(BUILD_DIR)/web-audit/node_modules/.bin/lighthouse ]; then \
	  cp web/audit/package.json web/audit/package-lock.json $(BUILD_DIR)/web-audit/ && \
	  cd $(BUILD_DIR)/web-audit && npm ci --no-audit --no-fund; \
	fi
	/usr/bin/python3 bench/web_audit.py dist/web $(BUILD_DIR)/web-audit

# The page and the score server together; PORT= moves it from 8080. The scores go to
# $XDG_DATA_HOME/zolga-virade-server/ as the server's default.
SERVER_PORT := $(if $(filter command line environment,$(origin PORT)),$(PORT),8080)
server-run: web
	cmake --build $(BUILD_DIR) --target zolga-virade-server
	$(BUILD_DIR)/server/zolga-virade-server --listen 127.0.0.1:$(SERVER_PORT) --web dist/web

# Reads of the top 10 with wrk at 64 connections, on SQLite and on a scratch PostgreSQL;
# then health and the top 10 while 10,000 idle and 1,000 half-header connections are held.
server-bench: build
	/usr/bin/python3 bench/server_bench.py $(BUILD_DIR)
	/usr/bin/python3 bench/server_flood.py $(BUILD_DIR)/server/zolga-virade-server-standin

clean:
	rm -rf build build-sanitize build-fuzz dist obj-*
	rm -rf debian/.debhelper debian/zolga-virade debian/zolga-virade-server debian/files debian/*.substvars \
	  debian/debhelper-build-stamp debian/*.debhelper.log debian/*.debhelper
