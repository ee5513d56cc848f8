# Zolga Virade: one-command set-up, build, run and test on Debian 12.
#
#   make run              install what is missing, build, generate the sounds, play
#   make test             the same set-up, then every test (unit, sound, real-window)
#   make test SANITIZE=1  the same in build-sanitize/ with ASan and UBSan
#   make bench            build and run the benchmarks
#   make screenshots      retake the README's pictures (docs/) from the game in a real window

SANITIZE ?= 0
JOBS     ?= $(shell nproc 2>/dev/null || echo 2)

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
            libfaketime

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

# make screenshots: the README's animation is optimised with gifsicle.
PACKAGES += gifsicle

.PHONY: all deps build configure run test bench screenshots clean

all: build

deps:
	@missing=""; \
	for p in $(PACKAGES); do \
	  dpkg-query -W -f='$${Status}' "$$p" 2>/dev/null | grep -q 'ok installed' || missing="$$missing $$p"; \
	done; \
	if [ -n "$$missing" ]; then \
	  echo "Installing:$$missing"; \
	  $(SUDO) apt-get update -qq && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y -qq --no-install-recommends $$missing; \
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

screenshots: build
	/usr/bin/python3 tests/e2e/screenshots.py $(BUILD_DIR)/zolga-virade docs

clean:
	rm -rf build build-sanitize
