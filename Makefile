# Zolga Virade: one-command set-up, build, run and test on Debian 12.
#
#   make run              install what is missing, build, generate the sounds, play
#   make test             the same set-up, then every test (unit, sound, real-window)
#   make test SANITIZE=1  the same in build-sanitize/ with ASan and UBSan
#   make bench            build and run the benchmarks
#   make install          build, then install under PREFIX (default /usr/local; DESTDIR honoured)
#   make uninstall        remove what make install wrote (same PREFIX and DESTDIR; no build needed)
#   make deb              build the Debian package dist/zolga-virade_<version>-1_<arch>.deb
#   make deb-check        build the package and check it with lintian
#   make screenshots      retake the README's pictures (docs/) from the game in a real window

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

# Everything the build, the game and the tests need from Debian.
PACKAGES := build-essential cmake pkg-config \
            freeglut3-dev libglu1-mesa-dev libopenal-dev libalut-dev \
            libgtest-dev libgmock-dev libbenchmark-dev \
            xvfb xauth xdotool x11-apps x11-utils imagemagick python3 python3-pil python3-numpy \
            libfaketime \
            librsvg2-bin debhelper dpkg-dev fakeroot lintian desktop-file-utils appstream man-db \
            gifsicle

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: all deps build configure run test bench screenshots clean install uninstall deb deb-check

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

run: build
	@if [ -z "$$DISPLAY" ]; then \
	  echo "No X display is available: start the game from a desktop session (DISPLAY is not set)." >&2; \
	  exit 1; \
	fi
	cd $(BUILD_DIR) && ./zolga-virade

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure

bench: build
	$(BUILD_DIR)/zolga-bench

# PREFIX may hold spaces: it is quoted, and made absolute by the script.
install: build
	sh tools/install-tree.sh install "$(BUILD_DIR)" "$(PREFIX)"

# Reads the list that install left in the installed tree: no build folder needed.
uninstall:
	sh tools/install-tree.sh uninstall "$(PREFIX)"

# The package is built by debhelper from debian/, in its own build folder, with the
# real-window tests left out (no display needed); everything it writes lands in dist/.
# Its file name is read from debian/changelog once dpkg-dev is installed.
DEB_NAME = zolga-virade_$$(dpkg-parsechangelog -S Version)_$$(dpkg-architecture -qDEB_HOST_ARCH)

deb: deps
	mkdir -p dist
	name=$(DEB_NAME); \
	dpkg-buildpackage -b -us -uc -j$(JOBS) \
	  --buildinfo-file=dist/$$name.buildinfo --buildinfo-option=-udist \
	  --changes-file=dist/$$name.changes --changes-option=-udist && \
	ls -l dist/$$name.deb

deb-check: deb
	lintian --fail-on error,warning --display-info --info dist/$(DEB_NAME).deb

screenshots: build
	/usr/bin/python3 tests/e2e/screenshots.py $(BUILD_DIR)/zolga-virade docs

clean:
	rm -rf build build-sanitize dist obj-*
	rm -rf debian/.debhelper debian/zolga-virade debian/files debian/*.substvars \
	  debian/debhelper-build-stamp debian/*.debhelper.log
