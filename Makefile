# The two commands of the README: `make run` and `make test`. Both install what
# is missing on a Debian machine first, then configure and build.

BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
SIZE ?= 1G

# Debian packages the build, the tests and the tool need: the compiler and
# test frameworks, Qt with its Chinese translations and the tools that build
# the tool's own, a Chinese sans-serif face and a Kai face for the status bar,
# the desktop's mail-link handler, an X server, a window manager and a
# keyboard for the end-to-end tests, and the packaging tools.
PACKAGES := cmake make g++ libgtest-dev qt6-base-dev qt6-tools-dev qt6-l10n-tools qt6-translations-l10n \
            fonts-wqy-zenhei fonts-arphic-ukai xdg-utils xvfb openbox xdotool x11-utils dpkg-dev
PREFIX ?= /usr/local

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)

.PHONY: run test build deps bench install package clean

run: build
	$(BUILD_DIR)/app/tarnu

test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS)

# The divider against csplit and dd on a SIZE source, then the preview.
bench: build
	$(BUILD_DIR)/bench/tarnu-bench $(SIZE)
	$(BUILD_DIR)/bench/preview/tarnu-preview-bench

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# Builds tarnu_<version>_<arch>.deb in the build folder.
package: build
	cd $(BUILD_DIR) && cpack -G DEB

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE)
	cmake --build $(BUILD_DIR) -j$(JOBS)

# Installs only what is missing; the package lists are refreshed only then.
deps:
	@missing=$$(for p in $(PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed$$' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi

clean:
	rm -rf $(BUILD_DIR)
