# The two commands of the README: `make run` and `make test`. Both install what
# is missing on a Debian machine first, then configure and build.

BUILD_DIR ?= build
BUILD_TYPE ?= Release
JOBS ?= $(shell nproc)
SIZE ?= 1G
PREFIX ?= /usr/local
# CI builds with WERROR=ON, so that a warning fails the run.
WERROR ?= OFF

# Debian packages, by what they are for.
# Building: the compiler, CMake, Qt, PCRE2 (for patterns), uchardet (to tell
# Big5 from GB18030) and the tools that build the tool's own translations.
BUILD_PACKAGES := cmake make g++ qt6-base-dev qt6-tools-dev qt6-l10n-tools libpcre2-dev \
                  libuchardet-dev
# Running the window: Qt's X11 plugin and Chinese translations, a Chinese
# sans-serif face and a Kai face for the status bar, Noto CJK for the
# preview's full-width punctuation, the mail-link handler.
RUN_PACKAGES := qt6-qpa-plugins qt6-translations-l10n fonts-wqy-zenhei fonts-arphic-ukai fonts-noto-cjk xdg-utils
# Testing: GoogleTest, Qt's platform interface (the window tests post what a
# window manager sends), an X server with a window manager, a keyboard and
# window tools for the end-to-end tests, the desktop entry's checker, and the
# formatter that CI checks the sources with.
TEST_PACKAGES := libgtest-dev qt6-base-private-dev xvfb openbox xdotool x11-utils \
                 desktop-file-utils clang-format
# Measuring: commands timed in turns, peak memory, and reading the timings.
BENCH_PACKAGES := hyperfine time jq
# Packaging: dpkg-shlibdeps for the package's dependencies, lintian for
# Debian's checks of the package.
PACKAGE_PACKAGES := dpkg-dev lintian

NEEDED_PACKAGES := $(BUILD_PACKAGES) $(RUN_PACKAGES)
BUILD_TESTING := OFF

SUDO := $(shell [ "$$(id -u)" = 0 ] || echo sudo)
SOURCES = $(shell git ls-files '*.cpp' '*.h' '*.c')

.PHONY: run test build deps bench install package check-format check-layout test-sanitized test-thread test-portable \
        clean

run: build
	$(BUILD_DIR)/app/tarnu

test: NEEDED_PACKAGES += $(TEST_PACKAGES)
test: BUILD_TESTING := ON
test: build
	cd $(BUILD_DIR) && ctest --output-on-failure -j$(JOBS)

# The divider against the floor splitter and csplit, then the preview. The
# benchmark and the package have build folders of their own, so that they
# leave the tests' build as it was.
bench: NEEDED_PACKAGES += $(BENCH_PACKAGES)
bench: BUILD_DIR := build-bench
bench: build
	cmake --build $(BUILD_DIR) -j$(JOBS) --target tarnu-bench tarnu-preview-bench
	$(BUILD_DIR)/bench/tarnu-bench $(SIZE)
	$(BUILD_DIR)/bench/preview/tarnu-preview-bench

install: build
	cmake --install $(BUILD_DIR) --prefix $(PREFIX)

# Builds tarnu_<version>_<arch>.deb in build-package/, and fails when
# lintian finds an error or a warning in it.
package: NEEDED_PACKAGES += $(PACKAGE_PACKAGES)
package: BUILD_DIR := build-package
package: build
	cd $(BUILD_DIR) && rm -f tarnu_*.deb && cpack -G DEB
	lintian --fail-on error,warning $(BUILD_DIR)/tarnu_*.deb

build: deps
	cmake -S . -B $(BUILD_DIR) -DCMAKE_BUILD_TYPE=$(BUILD_TYPE) \
	      -DBUILD_TESTING=$(BUILD_TESTING) -DCMAKE_COMPILE_WARNING_AS_ERROR=$(WERROR)
	cmake --build $(BUILD_DIR) -j$(JOBS)

# Every source as .clang-format lays it out.
check-format: NEEDED_PACKAGES += $(TEST_PACKAGES)
check-format: deps
	clang-format --dry-run --Werror $(SOURCES)

# The layers as the folders show them (.ci/check-layout says what it checks).
check-layout:
	.ci/check-layout

# The engine and divider tests once more, under AddressSanitizer and
# UndefinedBehaviorSanitizer.
SANITIZE := -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer
test-sanitized: NEEDED_PACKAGES += $(TEST_PACKAGES)
test-sanitized: deps
	cmake -S . -B build-sanitized -DCMAKE_BUILD_TYPE=Debug -DCMAKE_COMPILE_WARNING_AS_ERROR=$(WERROR) \
	      -DCMAKE_CXX_FLAGS="$(SANITIZE)" -DCMAKE_EXE_LINKER_FLAGS="$(SANITIZE)"
	cmake --build build-sanitized -j$(JOBS) --target tarnu_engine_tests tarnu_divide_tests
	build-sanitized/tests/engine/tarnu_engine_tests --gtest_brief=1
	build-sanitized/tests/cli/tarnu_divide_tests --gtest_brief=1

# The engine tests, the background jobs and the preview's background work
# (the cut list's scan, the find) under ThreadSanitizer, built alone in their
# own folder.
# Qt's own libraries are not instrumented: tests/thread-sanitizer.supp names
# them, and only them.
THREAD_SANITIZE := -fsanitize=thread -O1 -fno-omit-frame-pointer
TSAN_OPTIONS := halt_on_error=1 second_deadlock_stack=1 suppressions=$(CURDIR)/tests/thread-sanitizer.supp
test-thread: NEEDED_PACKAGES += $(TEST_PACKAGES)
test-thread: deps
	cmake -S . -B build-thread -DCMAKE_BUILD_TYPE=Debug -DCMAKE_COMPILE_WARNING_AS_ERROR=$(WERROR) \
	      -DCMAKE_CXX_FLAGS="$(THREAD_SANITIZE)" -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=thread"
	cmake --build build-thread -j$(JOBS) --target tarnu_engine_tests tst_BackgroundJobs tst_PreviewCuts tst_PreviewFind
	TSAN_OPTIONS="$(TSAN_OPTIONS)" build-thread/tests/engine/tarnu_engine_tests --gtest_brief=1
	cd build-thread/tests/ui && for test in tst_BackgroundJobs tst_PreviewCuts tst_PreviewFind; do \
	    QT_QPA_PLATFORM=offscreen TSAN_OPTIONS="$(TSAN_OPTIONS)" ./$$test -silent || exit 1; \
	done

# The engine tests on the portable line-feed index that non-x86 builds use.
test-portable: NEEDED_PACKAGES += $(TEST_PACKAGES)
test-portable: deps
	cmake -S . -B build-portable -DCMAKE_BUILD_TYPE=Release -DCMAKE_COMPILE_WARNING_AS_ERROR=$(WERROR) \
	      -DTARNU_PORTABLE_LINE_FEED_INDEX=ON
	cmake --build build-portable -j$(JOBS) --target tarnu_engine_tests
	build-portable/tests/engine/tarnu_engine_tests --gtest_brief=1

# Installs only what is missing; the package lists are refreshed only then.
deps:
	@missing=$$(for p in $(NEEDED_PACKAGES); do \
	    dpkg-query -W -f='$${Status}\n' $$p 2>/dev/null | grep -q '^install ok installed$$' || echo $$p; \
	  done); \
	if [ -n "$$missing" ]; then \
	  echo "Installing:" $$missing; \
	  $(SUDO) apt-get update && \
	  DEBIAN_FRONTEND=noninteractive $(SUDO) apt-get install -y --no-install-recommends $$missing; \
	fi

clean:
	rm -rf $(BUILD_DIR) build-sanitized build-thread build-portable build-bench build-package
